#pragma once
// Placeholder VST3 adapter; the real adapter replaces it with the same constructor.
#include "IPlugBase.h"

class IPlugVST3 : public IPlugBase
{
public:
  using IPlugBase::IPlugBase;
};
