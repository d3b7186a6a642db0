#pragma once

// What a format adapter knows about the instance it creates. The plug-ins of
// this framework take it in their constructor and pass it on unchanged; the
// formats here need nothing in it.
struct IPlugInstanceInfo
{
};

// A legal channel configuration: inputs and outputs of the main buses.
struct ChannelIO
{
  int mIn = 0;
  int mOut = 0;
};
