#pragma once
// Placeholder VST3 adapter; the real adapter replaces it with the same constructor.
#include "IPlugBase.h"

class IPlugVST3 : public IPlugBase
{
public:
  using IPlugBase::IPlugBase;

  // Test access to the processing support until the adapter drives it.
  using IPlugBase::PrepareBuffers;
  using IPlugBase::ProcessBuffers;
  using IPlugBase::SetTempo;
};
