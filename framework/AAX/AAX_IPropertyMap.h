#pragma once
#include "AAX.h"

// The properties of one algorithm component (type IDs, stem formats, ...).
// Handed out and owned by the component descriptor that created it.
class AAX_IPropertyMap
{
public:
  virtual ~AAX_IPropertyMap() = default;
  virtual AAX_Result AddProperty(AAX_EProperty property, AAX_CPropertyValue value) = 0;
};
