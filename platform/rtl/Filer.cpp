// Property streaming: markers and values in little-endian byte order, the written form of each
// kind read back as the same kind.
#include "platform/rtl/Filer.h"

#include <cstring>

#include "platform/rtl/Bcd.h"

namespace Plexaro {

namespace {

constexpr const char *SReadError = "Stream read error";
constexpr const char *SInvalidPropertyValue = "Invalid property value";
constexpr const char *SUnknownProperty = "Property %s does not exist";

}  // namespace

// ---- TWriter

void TWriter::WriteBytes(const void *data, size_t size) {
  const auto *bytes = static_cast<const uint8_t *>(data);
  FData.insert(FData.end(), bytes, bytes + size);
}

void TWriter::WriteProperties(TPersistent *instance) {
  instance->DefineProperties(this);
  WriteListEnd();
}

void TWriter::DefineProperty(const std::string &name, const TReaderProc &, const TWriterProc &writeData,
                             bool hasData) {
  if (!hasData || !writeData) return;
  WritePropertyName(name);
  writeData(*this);
}

void TWriter::WritePropertyName(const std::string &name) {
  const size_t size = name.size() < 255 ? name.size() : 255;
  FData.push_back(static_cast<uint8_t>(size));
  WriteBytes(name.data(), size);
}

void TWriter::WriteInteger(int64_t value) {
  if (value >= INT32_MIN && value <= INT32_MAX) {
    const int32_t v = static_cast<int32_t>(value);
    WriteValue(vaInt32);
    WriteBytes(&v, sizeof v);
  } else {
    WriteValue(vaInt64);
    WriteBytes(&value, sizeof value);
  }
}

void TWriter::WriteString(const std::string &value) {
  const uint32_t size = static_cast<uint32_t>(value.size());
  WriteValue(vaUTF8String);
  WriteBytes(&size, sizeof size);
  WriteBytes(value.data(), value.size());
}

void TWriter::WriteVariant(const Variant &value) {
  switch (value.VarType()) {
    case varEmpty:
      WriteValue(vaNil);
      return;
    case varNull:
      WriteValue(vaNull);
      return;
    case varBoolean:
      WriteBoolean(value.AsBoolean());
      return;
    case varInteger: {
      const int32_t v = value.AsInteger();
      WriteValue(vaInt32);
      WriteBytes(&v, sizeof v);
      return;
    }
    case varInt64: {
      const int64_t v = value.AsInt64();
      WriteValue(vaInt64);
      WriteBytes(&v, sizeof v);
      return;
    }
    case varDouble: {
      const double v = value.AsDouble();
      WriteValue(vaDouble);
      WriteBytes(&v, sizeof v);
      return;
    }
    case varString:
      WriteString(value.AsString());
      return;
    case varDate: {
      const double v = value.AsDateTime().Value();
      WriteValue(vaDate);
      WriteBytes(&v, sizeof v);
      return;
    }
    case varSQLTimeStamp: {
      const TSQLTimeStamp ts = value.AsSQLTimeStamp();
      WriteValue(vaSQLTimeStamp);
      const uint16_t parts[] = {static_cast<uint16_t>(ts.Year), ts.Month, ts.Day, ts.Hour, ts.Minute, ts.Second};
      WriteBytes(parts, sizeof parts);
      WriteBytes(&ts.Fractions, sizeof ts.Fractions);
      return;
    }
    case varFMTBcd: {
      const std::string text = value.AsBcd().ToString();
      WriteValue(vaFMTBcd);
      WritePropertyName(text);  // a BCD's text is short
      return;
    }
    case varBytes: {
      const TBytes bytes = value.AsBytes();
      const uint32_t size = static_cast<uint32_t>(bytes.size());
      WriteValue(vaBinary);
      WriteBytes(&size, sizeof size);
      WriteBytes(bytes.data(), bytes.size());
      return;
    }
    case varArray:
      WriteListBegin();
      for (const Variant &item : value.AsArray()) {
        if (item.IsArray()) throw EFilerError(SInvalidPropertyValue);
        WriteVariant(item);
      }
      WriteListEnd();
      return;
  }
}

void TWriter::WriteProperty(const std::string &name, const Variant &value) {
  WritePropertyName(name);
  WriteVariant(value);
}

void TWriter::WriteCollection(const TStreamedCollection &collection) {
  WriteValue(vaCollection);
  for (int i = 0; i < collection.StreamItemCount(); ++i) {
    WriteListBegin();
    collection.WriteStreamItem(i, *this);
    WriteListEnd();
  }
  WriteListEnd();
}

// ---- TReader

void TReader::ReadBytes(void *data, size_t size) {
  // The check never adds FPos and size, so a huge size cannot wrap the test. It first rules out
  // FPos past the end and then compares the remaining bytes. On failure FPos stays where it was.
  if (FPos > FData.size() || FData.size() - FPos < size) throw EReadError(SReadError);
  std::memcpy(data, FData.data() + FPos, size);
  FPos += size;
}

void TReader::InvalidValue() { throw EReadError(SInvalidPropertyValue); }

void TReader::UnknownProperty(const std::string &name) { throw EReadError(Format(SUnknownProperty, {name})); }

void TReader::ReadProperties(TPersistent *instance) {
  // Only a TComponent gets BeginLoading and Loaded; any other persistent object is read without
  // them.
  auto *component = dynamic_cast<TComponent *>(instance);
  if (component) component->BeginLoading();
  try {
    while (!EndOfList()) {
      // Each property takes the same steps: read its name, clear FPropRead, and let
      // DefineProperties offer every property to DefineProperty, where the one with the matching
      // name reads the value. The reader routine must consume exactly that value's bytes, or the
      // next name is read from the wrong position.
      FPropName = ReadPropertyName();
      FPropRead = false;
      instance->DefineProperties(this);
      if (!FPropRead) UnknownProperty(FPropName);
    }
    ReadListEnd();
  } catch (...) {
    FPropName.clear();
    if (component) component->Loaded();
    throw;
  }
  FPropName.clear();
  if (component) component->Loaded();
}

void TReader::DefineProperty(const std::string &name, const TReaderProc &readData, const TWriterProc &,
                             bool) {
  // Only the first definition whose name matches, ignoring case, reads the value; later
  // definitions of the same name during this pass are skipped.
  if (FPropRead || !readData || !SameText(name, FPropName)) return;
  FPropRead = true;
  readData(*this);
}

TValueType TReader::ReadValue() {
  uint8_t value = 0;
  ReadBytes(&value, 1);
  return static_cast<TValueType>(value);
}

// Peeks without advancing and raises at the end of the data, so an EndOfList loop over a truncated
// stream raises instead of running past the end.
TValueType TReader::NextValue() const {
  if (FPos >= FData.size()) throw EReadError(SReadError);
  return static_cast<TValueType>(FData[FPos]);
}

void TReader::ReadListBegin() {
  if (ReadValue() != vaList) InvalidValue();
}

void TReader::ReadListEnd() {
  if (ReadValue() != vaNull) InvalidValue();
}

std::string TReader::ReadPropertyName() {
  // One length byte, so a name holds 0 to 255 bytes, matching WritePropertyName.
  uint8_t size = 0;
  ReadBytes(&size, 1);
  std::string name(size, '\0');
  ReadBytes(name.data(), size);
  return name;
}

// Goes through ReadVariant, so a value of the wrong kind is consumed in full before InvalidValue
// raises. Both integer widths are accepted, because WriteInteger picks the width by range.
int64_t TReader::ReadInteger() {
  const Variant v = ReadVariant();
  if (v.VarType() != varInteger && v.VarType() != varInt64) InvalidValue();
  return v.AsInt64();
}

// A boolean is only its marker, with no payload bytes.
bool TReader::ReadBoolean() {
  const TValueType t = ReadValue();
  if (t != vaTrue && t != vaFalse) InvalidValue();
  return t == vaTrue;
}

std::string TReader::ReadString() {
  const Variant v = ReadVariant();
  if (v.VarType() != varString) InvalidValue();
  return v.AsString();
}

Variant TReader::ReadVariant() {
  switch (ReadValue()) {
    case vaNil:
      return Variant();
    case vaNull:
      return Variant::Null();
    case vaFalse:
      return Variant(false);
    case vaTrue:
      return Variant(true);
    case vaInt32: {
      int32_t v;
      ReadBytes(&v, sizeof v);
      return Variant(static_cast<int>(v));
    }
    case vaInt64: {
      int64_t v;
      ReadBytes(&v, sizeof v);
      return Variant(static_cast<long long>(v));
    }
    case vaDouble: {
      double v;
      ReadBytes(&v, sizeof v);
      return Variant(v);
    }
    case vaUTF8String: {
      uint32_t size;
      ReadBytes(&size, sizeof size);
      std::string text(size, '\0');
      ReadBytes(text.data(), size);
      return Variant(std::move(text));
    }
    case vaDate: {
      double v;
      ReadBytes(&v, sizeof v);
      return Variant(TDateTime(v));
    }
    case vaSQLTimeStamp: {
      uint16_t parts[6];
      TSQLTimeStamp ts;
      ReadBytes(parts, sizeof parts);
      ReadBytes(&ts.Fractions, sizeof ts.Fractions);
      // The cast back to int16_t undoes the writer's cast, so a negative year written as 0xFFFF
      // returns as -1.
      ts.Year = static_cast<int16_t>(parts[0]);
      ts.Month = parts[1];
      ts.Day = parts[2];
      ts.Hour = parts[3];
      ts.Minute = parts[4];
      ts.Second = parts[5];
      return Variant(ts);
    }
    case vaFMTBcd: {
      TBcd bcd;
      // The BCD was written as a short counted string; text that does not parse as a BCD is an
      // invalid value rather than a read error.
      if (!TBcd::TryFromString(ReadPropertyName(), bcd)) InvalidValue();
      return Variant(bcd);
    }
    case vaBinary: {
      uint32_t size;
      ReadBytes(&size, sizeof size);
      // ReadBytes has just succeeded, so FPos is at most FData.size() and the subtraction cannot
      // wrap; the bytes are then copied straight from the range.
      if (FData.size() - FPos < size) throw EReadError(SReadError);
      TBytes bytes(FData.begin() + static_cast<std::ptrdiff_t>(FPos),
                   FData.begin() + static_cast<std::ptrdiff_t>(FPos + size));
      FPos += size;
      return Variant(std::move(bytes));
    }
    case vaList: {
      TVariantArray items;
      while (!EndOfList()) {
        // A nested list is refused, matching the writer, which raises EFilerError on an array
        // inside an array.
        if (NextValue() == vaList) InvalidValue();
        items.push_back(ReadVariant());
      }
      ReadListEnd();
      return Variant(std::move(items));
    }
    // Any other marker raises a read error, including vaCollection and class-library markers this
    // writer never produces, such as vaInt8 or vaString.
    default:
      throw EReadError(SReadError);
  }
}

void TReader::ReadCollection(TStreamedCollection &collection) {
  // The collection is emptied first, so a failure part-way leaves it holding only the items read
  // so far. The caller has already consumed the vaCollection marker.
  collection.ClearStreamItems();
  while (!EndOfList()) {
    ReadListBegin();
    collection.ReadStreamItem(*this);
    ReadListEnd();
  }
  ReadListEnd();
}

}  // namespace Plexaro
