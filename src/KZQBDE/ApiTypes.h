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
// name them and pass pointers to them (each record with its pointer type, pFLDDesc for
// FLDDesc; a T-prefixed record drops the T), but not build or inspect them.

// Environment and system information.
struct DBIEnv;  using pDBIEnv = DBIEnv *;
struct SYSVersion;  using pSYSVersion = SYSVersion *;
struct SYSConfig;  using pSYSConfig = SYSConfig *;
struct SYSInfo;  using pSYSInfo = SYSInfo *;
struct CLIENTInfo;  using pCLIENTInfo = CLIENTInfo *;
struct SESInfo;  using pSESInfo = SESInfo *;
// Field, blob, index, validity-check, referential-integrity and security descriptors.
struct FLDDesc;  using pFLDDesc = FLDDesc *;
struct BLOBParamDesc;  using pBLOBParamDesc = BLOBParamDesc *;
struct IDXDesc;  using pIDXDesc = IDXDesc *;
struct VCHKDesc;  using pVCHKDesc = VCHKDesc *;
struct RINTDesc;  using pRINTDesc = RINTDesc *;
struct SECDesc;  using pSECDesc = SECDesc *;
// Object descriptors.
struct ObjAttrDesc;  using pObjAttrDesc = ObjAttrDesc *;
struct ObjTypeDesc;  using pObjTypeDesc = ObjTypeDesc *;
struct ObjParentDesc;  using pObjParentDesc = ObjParentDesc *;
// Cursor and record properties.
struct ServerColDesc;  using pServerColDesc = ServerColDesc *;
struct CURProps;  using pCURProps = CURProps *;
struct RECProps;  using pRECProps = RECProps *;
// Transaction information.
struct XInfo;  using pXInfo = XInfo *;
// Table creation and batch descriptors.
struct CRTblDesc;  using pCRTblDesc = CRTblDesc *;
struct BATTblDesc;  using pBATTblDesc = BATTblDesc *;
// Driver, table, index and field type descriptors.
struct DRVType;  using pDRVType = DRVType *;
struct TBLType;  using pTBLType = TBLType *;
struct IDXType;  using pIDXType = IDXType *;
struct FLDType;  using pFLDType = FLDType *;
// Callback descriptors.
struct CBPROGRESSDesc;  using pCBPROGRESSDesc = CBPROGRESSDesc *;
struct DELAYUPDCbDesc;  using pDELAYUPDCbDesc = DELAYUPDCbDesc *;
struct TCBDBLogin;  using pCBDBLogin = TCBDBLogin *;
struct TRACEDesc;  using pTRACEDesc = TRACEDesc *;
struct TuObjDesc;  using pTuObjDesc = TuObjDesc *;
struct RESTCbDesc;  using pRESTCbDesc = RESTCbDesc *;
struct CBEntry;  using pCBEntry = CBEntry *;
struct CBInputDesc;  using pCBInputDesc = CBInputDesc *;
struct CBLoginDesc;  using pCBLoginDesc = CBLoginDesc *;
// Formats.
struct FMTNumber;  using pFMTNumber = FMTNumber *;
struct FMTDate;  using pFMTDate = FMTDate *;
struct FMTTime;  using pFMTTime = FMTTime *;
struct FMTBcd;  using pFMTBcd = FMTBcd *;
// Error information.
struct DBIErrInfo;  using pDBIErrInfo = DBIErrInfo *;
// Database, user, table, file and stored-procedure descriptors.
struct DBDesc;  using pDBDesc = DBDesc *;
struct USERDesc;  using pUSERDesc = USERDesc *;
struct TBLBaseDesc;  using pTBLBaseDesc = TBLBaseDesc *;
struct TBLExtDesc;  using pTBLExtDesc = TBLExtDesc *;
struct TBLFullDesc;  using pTBLFullDesc = TBLFullDesc *;
struct FILEDesc;  using pFILEDesc = FILEDesc *;
struct SPDesc;  using pSPDesc = SPDesc *;
struct SPParamDesc;  using pSPParamDesc = SPParamDesc *;
// Function descriptors.
struct DBIFUNCDesc;  using pDBIFUNCDesc = DBIFUNCDesc *;
struct DBIFUNCArgDesc;  using pDBIFUNCArgDesc = DBIFUNCArgDesc *;
// Configuration.
struct CFGDesc;  using pCFGDesc = CFGDesc *;
// Family, language-driver and lock descriptors.
struct FMLDesc;  using pFMLDesc = FMLDesc *;
struct LDDesc;  using pLDDesc = LDDesc *;
struct LOCKDesc;  using pLOCKDesc = LOCKDesc *;
// Filter-expression nodes.
struct CANHdr;  using pCANHdr = CANHdr *;
struct CANUnary;  using pCANUnary = CANUnary *;
struct CANBinary;  using pCANBinary = CANBinary *;
struct CANField;  using pCANField = CANField *;
struct CANConst;  using pCANConst = CANConst *;
struct CANTuple;  using pCANTuple = CANTuple *;
struct CANContinue;  using pCANContinue = CANContinue *;
struct CANCompare;  using pCANCompare = CANCompare *;
struct CANFunc;  using pCANFunc = CANFunc *;
struct CANListElem;  using pCANListElem = CANListElem *;
struct CANUdf;  using pCANUdf = CANUdf *;
struct CANList;  using pCANList = CANList *;
struct CANNode;  using pCANNode = CANNode *;
struct CANExpr;  using pCANExpr = CANExpr *;
struct FILTERInfo;  using pFILTERInfo = FILTERInfo *;
// Query properties.
struct DBIQryProp;  using pDBIQryProp = DBIQryProp *;
struct DBIQryProgress;  using pDBIQryProgress = DBIQryProgress *;
struct QueryLowProps;  using pQueryLowProps = QueryLowProps *;
// SQL request structures.
struct LIST;  using pLIST = LIST *;
struct SQLRelation;  using pSQLRelation = SQLRelation *;
struct SQLColumn;  using pSQLColumn = SQLColumn *;
struct SQLConstant;  using pSQLConstant = SQLConstant *;
struct SQLExpr;  using pSQLExpr = SQLExpr *;
struct SQLAggr;  using pSQLAggr = SQLAggr *;
struct SQLCell;  using pSQLCell = SQLCell *;
struct SQLObject;  using pSQLObject = SQLObject *;
struct TSQLRequest;  using pSQLRequest = TSQLRequest *;
struct STMTBaseDesc;  using pSTMTBaseDesc = STMTBaseDesc *;
struct TOSBLObj;  using pTOSBLObj = TOSBLObj *;
// Data-repository structures.
struct DROBJType;  using pDROBJType = DROBJType *;
struct DBIEnumFld;  using pDBIEnumFld = DBIEnumFld *;
struct DREnumAttrDomain;  using pDREnumAttrDomain = DREnumAttrDomain *;
struct DRATTRDesc;  using pDRATTRDesc = DRATTRDesc *;
struct DRRELType;  using pDRRELType = DRRELType *;
struct DRObject;  using pDRObject = DRObject *;
struct DataSources;  using pDataSources = DataSources *;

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
