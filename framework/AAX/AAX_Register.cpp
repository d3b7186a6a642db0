/*
 * Runs the plug-in's describe step against the host's collection. Any result other than
 * AAX_SUCCESS is thrown as ResultError, then caught, traced to the host and returned.
 */
#include "AAX_Register.h"
#include "AAX_Exception.h"
#include "AAX_VCollection.h"
#include "AAX_VHostServices.h"

#include <cstdio>

AAX::Exception::ResultError::ResultError(AAX_Result result) : mResult(result)
{
  // For example, result -7 reads "AAX result -7"; snprintf keeps the text within mWhat.
  std::snprintf(mWhat, sizeof(mWhat), "AAX result %d", static_cast<int>(result));
}

AAX_Result AAXRegisterPlugin(IACFUnknown* host, AAX_CDescribeProc describe)
{
  try
  {
    AAX_VCollection collection(host);
    // A null describe step counts as a failure and is traced like any other.
    const AAX_Result result = describe ? describe(&collection) : AAX_ERROR_NULL_OBJECT;
    if (result != AAX_SUCCESS) throw AAX::Exception::ResultError(result);
    return AAX_SUCCESS;
  }
  catch (const AAX::Exception::ResultError& e)
  {
    AAX_CHostServices::Trace(kAAX_TracePriority_High, "AAXRegisterPlugin exception caught: %s", e.what());
    return e.Result();
  }
}
