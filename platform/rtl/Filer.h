// The least of the class library's property streaming: a filer (writer or reader) runs an
// object's DefineProperties, a writer puts each defined property that has data into a byte
// stream as its name and its values, and a reader hands each property it finds back to the
// object's reader routine. Values carry a one-byte type marker; a collection is the marker
// vaCollection and one list of named values per item.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/rtl/Classes.h"
#include "platform/rtl/Variant.h"

namespace Plexaro {

PLEXARO_DECLARE_EXCEPTION(EFilerError, Exception)
PLEXARO_DECLARE_EXCEPTION(EReadError, EFilerError)

// The value markers, numbered as the class library numbers them; vaFMTBcd and vaSQLTimeStamp
// are this library's own, for the two value kinds that have no marker there.
enum TValueType : uint8_t {
  vaNull, vaList, vaInt8, vaInt16, vaInt32, vaExtended, vaString, vaIdent, vaFalse, vaTrue,
  vaBinary, vaSet, vaLString, vaNil, vaCollection, vaSingle, vaCurrency, vaDate, vaWString,
  vaInt64, vaUTF8String, vaDouble,
  vaFMTBcd = 100, vaSQLTimeStamp,
};

class TReader;
class TWriter;

// A list of items streamed as a collection: the writer asks for each item's named values, the
// reader empties the list and then adds one item per list of values it reads.
class TStreamedCollection {
 public:
  virtual ~TStreamedCollection() = default;
  virtual int StreamItemCount() const = 0;
  virtual void WriteStreamItem(int index, TWriter &writer) const = 0;  // WriteProperty calls
  virtual void ClearStreamItems() = 0;
  // Adds an item; reader.ReadPropertyName() gives its names until EndOfList() is true.
  virtual void ReadStreamItem(TReader &reader) = 0;
};

class TFiler : public TObject {
 public:
  using TReaderProc = std::function<void(TReader &)>;
  using TWriterProc = std::function<void(TWriter &)>;

  // The object being inherited from while writing, whose values need not be written again.
  TPersistent *Ancestor() const { return FAncestor; }
  void SetAncestor(TPersistent *value) { FAncestor = value; }

  // Called by an object's DefineProperties: a writer writes the property when hasData, a
  // reader reads it when it is the one the stream holds next.
  virtual void DefineProperty(const std::string &name, const TReaderProc &readData, const TWriterProc &writeData,
                              bool hasData) = 0;

 private:
  TPersistent *FAncestor = nullptr;
};

class TWriter : public TFiler {
 public:
  const std::vector<uint8_t> &Data() const { return FData; }

  // The properties instance->DefineProperties defines with data, each as its name and its
  // data, and the end marker.
  void WriteProperties(TPersistent *instance);
  void DefineProperty(const std::string &name, const TReaderProc &readData, const TWriterProc &writeData,
                      bool hasData) override;

  void WriteValue(TValueType value) { FData.push_back(value); }
  void WriteListBegin() { WriteValue(vaList); }
  void WriteListEnd() { WriteValue(vaNull); }
  void WritePropertyName(const std::string &name);  // a length byte and up to 255 bytes
  void WriteInteger(int64_t value);
  void WriteBoolean(bool value) { WriteValue(value ? vaTrue : vaFalse); }
  void WriteString(const std::string &value);
  // Any value but an array of arrays; Unassigned and Null keep their own markers.
  void WriteVariant(const Variant &value);
  // The property name and value of one item's member, in a collection item's list.
  void WriteProperty(const std::string &name, const Variant &value);
  // vaCollection, then each item as a list of its properties, then the end marker.
  void WriteCollection(const TStreamedCollection &collection);

 private:
  void WriteBytes(const void *data, size_t size);
  std::vector<uint8_t> FData;
};

// Reads what a TWriter wrote; a stream that ends early or holds an unknown marker raises
// EReadError "Stream read error", a value of another kind than asked "Invalid property value".
class TReader : public TFiler {
 public:
  explicit TReader(std::vector<uint8_t> data) : FData(std::move(data)) {}

  // Hands each property of the stream to the reader routine instance->DefineProperties gives
  // for its name; a name the instance does not define raises EReadError "Property %s does not
  // exist". A component is in csReading and csLoading meanwhile and gets Loaded afterwards.
  void ReadProperties(TPersistent *instance);
  void DefineProperty(const std::string &name, const TReaderProc &readData, const TWriterProc &writeData,
                      bool hasData) override;

  TValueType ReadValue();
  TValueType NextValue() const;
  bool EndOfList() const { return NextValue() == vaNull; }
  void ReadListBegin();
  void ReadListEnd();
  std::string ReadPropertyName();
  int64_t ReadInteger();
  bool ReadBoolean();
  std::string ReadString();
  Variant ReadVariant();
  // The items after the collection marker (which the caller has read) up to the end marker.
  void ReadCollection(TStreamedCollection &collection);
  bool AtEnd() const { return FPos >= FData.size(); }
  // The reader's errors, for the readers of collection items.
  [[noreturn]] static void InvalidValue();                          // "Invalid property value"
  [[noreturn]] static void UnknownProperty(const std::string &name);  // "Property %s does not exist"

 private:
  void ReadBytes(void *data, size_t size);
  std::vector<uint8_t> FData;
  size_t FPos = 0;
  std::string FPropName;  // the property the stream holds next, while DefineProperties runs
  bool FPropRead = false;
};

}  // namespace Plexaro
