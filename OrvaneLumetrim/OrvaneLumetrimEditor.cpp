#include "OrvaneLumetrim.h"
#include "IGraphics.h"
#include "IReadOutControl.h"

// Builds the editor and attaches it (placeholder layout until the editor lands).
void OrvaneLumetrim::BuildEditor()
{
  IGraphics* g = new IGraphics();
  mPeakReadOut = new IReadOutControl();
  mRmsReadOut = new IReadOutControl();
  g->AttachControl(mPeakReadOut);
  g->AttachControl(mRmsReadOut);
  AttachGraphics(g);
}
