#pragma once
// Placeholder editor object model; the editor's full object model replaces it
// and keeps these operations.
#include <memory>
#include <vector>

class IPlugBase;

class IControl
{
public:
  virtual ~IControl() = default;
  int ParamIdx() const { return mParamIdx; }
  double GetValue() const { return mValue; }
  void SetValueFromPlug(double v) { mValue = v; }

protected:
  int mParamIdx = -1;
  double mValue = 0.0;
};

class IGraphics
{
public:
  virtual ~IGraphics() = default;
  int AttachControl(IControl* c)
  {
    mControls.emplace_back(c);
    return static_cast<int>(mControls.size()) - 1;
  }
  int NControls() const { return static_cast<int>(mControls.size()); }
  IControl* GetControl(int idx) { return (idx >= 0 && idx < NControls()) ? mControls[idx].get() : nullptr; }
  virtual void SetParameterFromPlug(int /*paramIdx*/, double /*value*/, bool /*normalized*/) {}
  virtual void SetAllControlsDirty() {}

  // The editor window, as a format adapter's view opens and closes it.
  // parent: the host's window (X11 window id on Linux, HWND on Windows);
  // platformContext: on Linux the host's Steinberg::Linux::IRunLoop*, else null.
  virtual bool OpenWindow(void* /*parent*/, void* /*platformContext*/) { return false; }
  virtual void CloseWindow() {}
  virtual bool WindowIsOpen() const { return false; }
  // Window size in the host's pixels (scaled on Windows).
  virtual int WindowWidth() const { return 264; }
  virtual int WindowHeight() const { return 513; }

private:
  std::vector<std::unique_ptr<IControl>> mControls;
};
