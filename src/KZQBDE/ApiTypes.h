// The classic engine's API types under their own names, so that programs written against that
// engine compile. Nothing in the suite uses them.
#pragma once

#include <array>
#include <cstdint>

#include "platform/rtl/Variant.h"

namespace Plexaro {

// Result codes: the high byte is the category, the low byte the code within it.
constexpr uint16_t ErrCat(uint16_t rslt) {
  return static_cast<uint16_t>(rslt >> 8);
}
constexpr uint16_t ErrCode(uint16_t rslt) {
  return static_cast<uint16_t>(rslt & 0xFF);
}

// Handles: every kind is the same opaque pointer.
struct _hDBIObj {};
using hDBIObj = _hDBIObj *;
using hDBIDb = hDBIObj;
using hDBIQry = hDBIObj;
using hDBIStmt = hDBIObj;
using hDBICur = hDBIObj;
using hDBISes = hDBIObj;
using hDBIXlt = hDBIObj;
using hDBICfg = hDBIObj;
using hDBIXact = hDBIObj;
using hDBIFilter = hDBIObj;
using hDBIDR = hDBIObj;
using phDBIObj = hDBIObj *;
using phDBIDb = hDBIDb *;
using phDBIQry = hDBIQry *;
using phDBIStmt = hDBIStmt *;
using phDBICur = hDBICur *;
using phDBISes = hDBISes *;
using phDBIXlt = hDBIXlt *;
using phDBICfg = hDBICfg *;
using phDBIXact = hDBIXact *;
using phDBIFilter = hDBIFilter *;
using phDBIDR = hDBIDR *;

// Fixed-length buffers; the sizes count elements and include room for the terminating zero.
using DBIPATH = std::array<char, 261>;
using DBINAME = std::array<char, 32>;
using DBIEXT = std::array<char, 4>;
using DBIDOTEXT = std::array<char, 5>;
using DBIDRIVE = std::array<char, 128>;
using DBITBLNAME = std::array<char, 261>;
using DBISPNAME = std::array<char, 65>;
using DBIUSERNAME = std::array<char, 15>;
using DBIKEY = std::array<uint16_t, 16>;
using DBIKEYEXP = std::array<char, 221>;
using DBIVCHK = std::array<uint8_t, 256>;
using DBIPICT = std::array<char, 176>;
using DBIMSG = std::array<char, 128>;
using DBIDRTYPEDESC = std::array<char, 128>;
using DBISQLSTR = std::array<char, 8193>;

using NameList = std::array<char *, 4>;
using pNameList = NameList *;
using PacketList = std::array<TVariantArray *, 4>;
using pPacketList = PacketList *;
using CBList = std::array<void *, 4>;
using pCBList = CBList *;
using IntList = std::array<int32_t, 4>;
using pIntList = IntList *;

using CFGMode2 = int32_t;
using SQLType = int32_t;
using pfSORTCompFn = int16_t (*)(void *ldObj, void *value1, void *value2, int16_t len);
using ppfSORTCompFn = pfSORTCompFn *;
using PCMPBkMkRslt = int32_t *;
using pTRACECat = int32_t *;

// The engine's records and enumerations are declared by name only: their fields and values
// are the engine's own published definitions, which this suite does not carry. Programs can
// name them and pass pointers to them, but not build or inspect them.

// Environment and system information.
struct DBIEnv;
struct SYSVersion;
struct SYSConfig;
struct SYSInfo;
struct CLIENTInfo;
struct SESInfo;
// Field, blob, index, validity-check, referential-integrity and security descriptors.
struct FLDDesc;
struct BLOBParamDesc;
struct IDXDesc;
struct VCHKDesc;
struct RINTDesc;
struct SECDesc;
// Object descriptors.
struct ObjAttrDesc;
struct ObjTypeDesc;
struct ObjParentDesc;
// Cursor and record properties.
struct ServerColDesc;
struct CURProps;
struct RECProps;
// Transaction information.
struct XInfo;
// Table creation and batch descriptors.
struct CRTblDesc;
struct BATTblDesc;
// Driver, table, index and field type descriptors.
struct DRVType;
struct TBLType;
struct IDXType;
struct FLDType;
// Callback descriptors.
struct CBPROGRESSDesc;
struct DELAYUPDCbDesc;
struct TCBDBLogin;
struct TRACEDesc;
struct TuObjDesc;
struct RESTCbDesc;
struct CBEntry;
struct CBInputDesc;
struct CBLoginDesc;
// Formats.
struct FMTNumber;
struct FMTDate;
struct FMTTime;
struct FMTBcd;
// Error information.
struct DBIErrInfo;
// Database, user, table, file and stored-procedure descriptors.
struct DBDesc;
struct USERDesc;
struct TBLBaseDesc;
struct TBLExtDesc;
struct TBLFullDesc;
struct FILEDesc;
struct SPDesc;
struct SPParamDesc;
// Function descriptors.
struct DBIFUNCDesc;
struct DBIFUNCArgDesc;
// Configuration.
struct CFGDesc;
// Family, language-driver and lock descriptors.
struct FMLDesc;
struct LDDesc;
struct LOCKDesc;
// Filter-expression nodes.
struct CANHdr;
struct CANUnary;
struct CANBinary;
struct CANField;
struct CANConst;
struct CANTuple;
struct CANContinue;
struct CANCompare;
struct CANFunc;
struct CANListElem;
struct CANUdf;
struct CANList;
struct CANNode;
struct CANExpr;
struct FILTERInfo;
// Query properties.
struct DBIQryProp;
struct DBIQryProgress;
struct QueryLowProps;
// SQL request structures.
struct LIST;
struct SQLRelation;
struct SQLColumn;
struct SQLConstant;
struct SQLExpr;
struct SQLAggr;
struct SQLCell;
struct SQLObject;
struct TSQLRequest;
struct STMTBaseDesc;
struct TOSBLObj;
// Data-repository structures.
struct DROBJType;
struct DBIEnumFld;
struct DREnumAttrDomain;
struct DRATTRDesc;
struct DRRELType;
struct DRObject;
struct DataSources;

// Enumerations.
struct LKUPType;
struct RINTType;
struct RINTQual;
struct DBIOBJType;
struct DBIShareMode;
struct DBIOpenMode;
struct DBILockType;
struct XLTMode;
struct UPDLockMode;
struct TEXACTRECCNTExpensive;
struct DBIDelayedUpdCmd;
struct eXILType;
struct eXEnd;
struct eXState;
struct DBISearchCond;
struct CROpType;
struct eBATMode;
struct SORTOrder;
struct DRVCat;
struct OPType;
struct PROPValid;
struct DelayUpdErrOpType;
struct RESTErrObjType;
struct CBInputId;
struct CBSCType;
struct CBYieldStep;
struct DBIQryLang;
struct STMTParamType;
struct STMTParamFormat;
struct DBISTDFuncs;
struct DBIFUNCOpts;
struct CFGMode;
struct CFGUpdate;
struct FMLType;
struct CANOp;
struct NODEClass;
struct DBIQryType;
struct QryEvalMode;
struct LIVENESS;
struct CHECKType;
struct SQLOp;
struct eRELConstraint;
struct eRELCategory;
struct DsInfoReq;

}  // namespace Plexaro
