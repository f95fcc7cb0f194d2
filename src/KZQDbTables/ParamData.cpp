// The stream property "ParamData": the data set's parameters as a collection, one list of named
// values per parameter.
#include "src/KZQDbTables/DBDataSet.h"

namespace Plexaro {

namespace {

// Params seen as a streamed collection. Each parameter writes its type, name, scale, direction,
// precision and size, then its value when it has one and whether it is bound; reading takes
// them in any order, the type before the value as written.
class TParamsCollection : public TStreamedCollection {
 public:
  explicit TParamsCollection(TParams &params) : FParams(params) {}

  int StreamItemCount() const override { return FParams.Count(); }
  void WriteStreamItem(int index, TWriter &writer) const override {
    const TParam *p = FParams[index];
    writer.WriteProperty("DataType", static_cast<int>(p->DataType()));
    writer.WriteProperty("Name", p->Name());
    writer.WriteProperty("NumericScale", p->NumericScale());
    writer.WriteProperty("ParamType", static_cast<int>(p->ParamType()));
    writer.WriteProperty("Precision", p->Precision());
    writer.WriteProperty("Size", p->Size());
    if (!p->Value().IsEmpty()) writer.WriteProperty("Data", p->Value());
    writer.WriteProperty("Bound", p->Bound());
  }
  void ClearStreamItems() override { FParams.Clear(); }
  void ReadStreamItem(TReader &reader) override {
    TParam *p = FParams.Add();
    while (!reader.EndOfList()) {
      const std::string name = reader.ReadPropertyName();
      if (name == "DataType") {
        const int64_t type = reader.ReadInteger();
        if (type < 0 || type >= FieldTypeCount) TReader::InvalidValue();
        p->SetDataType(static_cast<TFieldType>(type));
      } else if (name == "Name") {
        p->SetName(reader.ReadString());
      } else if (name == "NumericScale") {
        p->SetNumericScale(static_cast<int>(reader.ReadInteger()));
      } else if (name == "ParamType") {
        const int64_t type = reader.ReadInteger();
        if (type < ptUnknown || type > ptResult) TReader::InvalidValue();
        p->SetParamType(static_cast<TParamType>(type));
      } else if (name == "Precision") {
        p->SetPrecision(static_cast<int>(reader.ReadInteger()));
      } else if (name == "Size") {
        p->SetSize(static_cast<int>(reader.ReadInteger()));
      } else if (name == "Data") {
        p->SetValue(reader.ReadVariant());
      } else if (name == "Bound") {
        p->SetBound(reader.ReadBoolean());
      } else {
        TReader::UnknownProperty(name);
      }
    }
  }

 private:
  TParams &FParams;
};

}  // namespace

void TKZQDBDataSet::ReadParamData(TReader &reader) {
  reader.ReadValue();
  TParamsCollection collection(Params());
  reader.ReadCollection(collection);
}

void TKZQDBDataSet::WriteParamData(TWriter &writer) {
  TParamsCollection collection(Params());
  writer.WriteCollection(collection);
}

bool TKZQDBDataSet::ParamsContainData(TFiler *filer) {
  if (auto *ancestor = dynamic_cast<TKZQDBDataSet *>(filer->Ancestor())) return !Params().IsEqual(ancestor->Params());
  return Params().Count() > 0;
}

}  // namespace Plexaro
