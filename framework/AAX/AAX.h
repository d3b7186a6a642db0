#pragma once
// Basic types of our AAX host interface: result codes, four-character type
// IDs, stem formats, context field indices, and the COM-style unknown through
// which host and plug-in objects find each other's interfaces.

#include <cstdint>

typedef int32_t AAX_Result;
typedef uint32_t AAX_CTypeID;     // four-character code, first character in the top byte
typedef int32_t AAX_CFieldIndex;  // index of a pointer-sized field of the render context
typedef int32_t AAX_EStemFormat;  // low 16 bits: channel count; high 16 bits: format index
typedef int32_t AAX_CProcPtrID;   // what a registered creation procedure makes
typedef int32_t AAX_CPropertyValue;
typedef int32_t AAX_CBoolean;

enum AAX_EError : int32_t
{
  AAX_SUCCESS = 0,
  AAX_ERROR_INVALID_PARAMETER_ID = -20001,
  AAX_ERROR_NULL_OBJECT = -20004,
  AAX_ERROR_INVALID_CHUNK_INDEX = -20006,
  AAX_ERROR_INVALID_CHUNK_ID = -20007,
  AAX_ERROR_INCORRECT_CHUNK_SIZE = -20008,
  AAX_ERROR_INVALID_ARGUMENT = -20010,
  // Codes of our own: a request that ran out of memory, or that met any
  // other exception, which the plug-in catches rather than let reach the host.
  AAX_ERROR_OUT_OF_MEMORY = -20090,
  AAX_ERROR_UNEXPECTED_EXCEPTION = -20091,
};

// A stem format with no channels (format index -100): the answer for channel
// counts that have no stem format.
constexpr AAX_EStemFormat AAX_eStemFormat_None = static_cast<AAX_EStemFormat>(0xFF9C0000u);

// Packs a four-character code as a type ID ("OrLm" -> 'O' in the top byte).
constexpr AAX_CTypeID AAX_FourCC(const char (&s)[5])
{
  return (static_cast<AAX_CTypeID>(static_cast<unsigned char>(s[0])) << 24) |
         (static_cast<AAX_CTypeID>(static_cast<unsigned char>(s[1])) << 16) |
         (static_cast<AAX_CTypeID>(static_cast<unsigned char>(s[2])) << 8) |
         static_cast<AAX_CTypeID>(static_cast<unsigned char>(s[3]));
}

// Procedure IDs of the two creation procedures an effect registers.
enum AAX_EProcPtrID : int32_t
{
  kAAX_ProcPtrID_Create_EffectParameters = 0,
  kAAX_ProcPtrID_Create_EffectGUI = 1,
};

// Node types of the MIDI nodes a component can register in its context.
enum AAX_EMIDINodeType : int32_t
{
  kAAX_MIDINodeType_LocalInput = 0,
  kAAX_MIDINodeType_Global = 2,
  kAAX_MIDINodeType_Transport = 3,
};

// Property numbers a component's property map takes (the host's published numbers).
enum AAX_EProperty : int32_t
{
  kAAX_Property_ManufacturerID = 11,
  kAAX_Property_ProductID = 12,
  kAAX_Property_NativeTypeID = 13,
  kAAX_Property_OfflineTypeID = 14,
  kAAX_Property_InputStemFormat = 51,
  kAAX_Property_OutputStemFormat = 52,
  kAAX_Property_56 = 56,
  kAAX_Property_60 = 60,
  kAAX_Property_151 = 151,
};

// Where a parameter update comes from, as the host reports it.
enum AAX_EUpdateSource : int32_t
{
  kAAX_UpdateSource_Unspecified = 0,
  kAAX_UpdateSource_Automation = 1,
  kAAX_UpdateSource_Control = 2,
};

// Generic procedure pointer: registered procedures are cast to it and back
// to their own type by the host before they are called.
typedef void (*AAX_CProcPtr)();
// Creation procedures registered with kAAX_ProcPtrID_Create_EffectParameters
// and kAAX_ProcPtrID_Create_EffectGUI. Each returns a new object holding one
// reference, which the host releases.
class AAX_IEffectParameters;
class AAX_IEffectGUI;
typedef AAX_IEffectParameters* (*AAX_CCreateEffectParametersProc)();
typedef AAX_IEffectGUI* (*AAX_CCreateEffectGUIProc)();
// Native render procedure: a range of context pointers, one per instance.
typedef void (*AAX_CProcessProc)(void* const inInstancesBegin[], const void* inInstancesEnd);

// ---------------------------------------------------------------- ACF layer

typedef int32_t ACFRESULT;
typedef uint32_t acfIID; // interface ID, a four-character code

constexpr ACFRESULT ACF_OK = 0;
constexpr ACFRESULT ACF_FALSE = 1;
constexpr ACFRESULT ACF_E_NOTIMPL = static_cast<ACFRESULT>(0x80004001u);
constexpr ACFRESULT ACF_E_NOINTERFACE = static_cast<ACFRESULT>(0x80004002u);
constexpr ACFRESULT ACF_E_POINTER = static_cast<ACFRESULT>(0x80004003u);
constexpr ACFRESULT ACF_E_UNEXPECTED = static_cast<ACFRESULT>(0x8000FFFFu);

// Interface IDs answered by QueryInterface.
constexpr acfIID IID_IACFUnknown = AAX_FourCC("Unkn");
constexpr acfIID IID_AAX_ICollection = AAX_FourCC("Coll");
constexpr acfIID IID_AAX_IHostServices = AAX_FourCC("HSvc");
constexpr acfIID IID_AAX_IHostTrace = AAX_FourCC("Trce");
constexpr acfIID IID_AAX_IController = AAX_FourCC("Ctrl");
constexpr acfIID IID_AAX_IEffectParameters = AAX_FourCC("EfPr");
constexpr acfIID IID_AAX_IEffectGUI = AAX_FourCC("EfGu");

// Reference-counted object that hands out its interfaces by ID. The pointer
// QueryInterface gives is borrowed: it stays valid while the object lives and
// adds no reference (holders of the interface keep the object itself).
class IACFUnknown
{
public:
  virtual ACFRESULT QueryInterface(acfIID iid, void** outInterface) = 0;
  virtual uint32_t AddRef() = 0;
  virtual uint32_t Release() = 0;

protected:
  ~IACFUnknown() = default;
};
