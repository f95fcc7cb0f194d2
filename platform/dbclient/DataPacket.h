// Data packets: the field descriptions, properties and rows that a provider hands to a client
// data set, that a delta carries back, and their XML form (the client-dataset XML format).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/db/FieldTypes.h"
#include "platform/db/Fields.h"
#include "platform/rtl/Variant.h"

namespace Plexaro {

// One column of a packet.
struct TPacketField {
  std::string Name;                  // attrname
  TFieldType DataType = ftUnknown;
  int Size = 0;                      // characters, bytes; for BCD types the decimals
  int Precision = 0;                 // BCD types: all digits
  bool Required = false;
  bool ReadOnly = false;
  TProviderFlags ProviderFlags;      // what the resolver may use the column for
};

// Row states as the ROW elements carry them; a modified record travels as its original row
// (rowOriginal) followed by its current row (rowModified).
enum : int {
  rowUnmodified = 0,
  rowOriginal = 1,
  rowDeleted = 2,
  rowInserted = 4,
  rowModified = 8,
};

struct TPacketRow {
  int RowState = rowUnmodified;
  std::vector<Variant> Values;       // one per field; Null for a missing value
  int64_t RecordId = 0;              // in-process only: the client record a delta row stands for
};

struct TDataPacket {
  std::vector<TPacketField> Fields;
  std::vector<std::pair<std::string, std::string>> Properties;  // the other PARAMS attributes
  std::vector<TPacketRow> Rows;
  // The order of the changes (the format's CHANGE_LOG): indexes into Rows of the changed
  // rows (a modification by its modified row). Empty: the changes in row order.
  std::vector<int> ChangeLog;
  bool MoreRecords = false;          // in-process only: the provider has rows left to fetch

  int FieldIndex(const std::string &name) const;  // without case; -1 when absent
};
using TDataPacketPtr = std::shared_ptr<TDataPacket>;

// The value of a field type in its canonical variant form (Int32 for the small integers,
// Int64, Double, TBcd, TDateTime, TSQLTimeStamp, Bool, String, Bytes); Null and Unassigned stay.
// Raises EVariantError when the value does not convert.
Variant NormalizePacketValue(TFieldType type, const Variant &value);

// XML: UTF-8 with a declaration; every value escaped (control characters such as CR and LF
// as character references); a Null value is an absent attribute, an empty text an empty one.
std::string DataPacketToXml(const TDataPacket &packet);
// Reads the format as written by DataPacketToXml and by other writers of the format, as far
// as their field types map; raises EDatabaseError on malformed documents and unknown types.
TDataPacket DataPacketFromXml(const std::string &xml);

void SaveDataPacketToFile(const TDataPacket &packet, const std::string &fileName);
TDataPacket LoadDataPacketFromFile(const std::string &fileName);

}  // namespace Plexaro
