# The editor's Windows window (IGraphicsWin) and the Windows image loader;
# included by the IGraphics area. Other builds get its windowless form.
list(APPEND OL_IGRAPHICS_SOURCES ${CMAKE_CURRENT_LIST_DIR}/IGraphicsWin.cpp)
