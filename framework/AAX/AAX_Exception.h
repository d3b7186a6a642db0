#pragma once
#include "AAX.h"

#include <exception>

namespace AAX
{
namespace Exception
{
// A failing AAX result raised as an exception; what() names the code.
class ResultError : public std::exception
{
public:
  explicit ResultError(AAX_Result result);
  AAX_Result Result() const noexcept { return mResult; }
  const char* what() const noexcept override { return mWhat; }

private:
  AAX_Result mResult;
  char mWhat[48];
};
} // namespace Exception
} // namespace AAX
