#pragma once
#include "AAX.h"

class AAX_ICollection;

// The plug-in's describe step: fills the collection, returns an AAX result.
typedef AAX_Result (*AAX_CDescribeProc)(AAX_ICollection* collection);

// Trace priorities handed to the host's trace log.
enum AAX_ETracePriority : int32_t
{
  kAAX_TracePriority_High = 1,
  kAAX_TracePriority_Normal = 2,
};

// Registration: wraps the host's collection (found through its unknown) and
// runs the describe step on it. Only AAX_SUCCESS is accepted; any other result
// is raised as AAX::Exception::ResultError, caught here, traced to the host as
// "AAXRegisterPlugin exception caught: <what>" and returned unchanged.
AAX_Result AAXRegisterPlugin(IACFUnknown* host, AAX_CDescribeProc describe);
