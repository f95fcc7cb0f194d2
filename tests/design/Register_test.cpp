// The design-time package as the environment meets it: loaded as a module over the runtime
// library, its Register puts the eight components on the palette page "Plexaro" and the field
// classes into the class registry and the field registration, all of them the runtime library's
// own classes; it carries the palette images and needs the runtime library.
#include <cxxabi.h>
#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "platform/db/DBError.h"
#include "platform/ide/Package.h"
#include "platform/ide/Registration.h"
#include "src/KZQDbTables.h"
#include "src/KZQMetadata.h"

using namespace Plexaro;

namespace {

// The registered field classes in their order, and how the runtime library names each.
struct FieldClassCase {
  const char *Name;
  TFieldClass Class;
  TFieldType TableType;  // the KZQDefaultFieldClasses entry that holds the class, else ftUnknown
};

std::vector<FieldClassCase> ExpectedFieldClasses() {
  return {
      {"TKZQStringField", TKZQStringField::ClassRef(), ftString},
      {"TKZQWideStringField", TKZQWideStringField::ClassRef(), ftWideString},
      {"TKZQSmallintField", TKZQSmallintField::ClassRef(), ftSmallint},
      {"TKZQIntegerField", TKZQIntegerField::ClassRef(), ftInteger},
      {"TKZQWordField", TKZQWordField::ClassRef(), ftWord},
      {"TKZQBooleanField", TKZQBooleanField::ClassRef(), ftBoolean},
      {"TKZQFloatField", TKZQFloatField::ClassRef(), ftFloat},
      {"TKZQCurrencyField", TKZQCurrencyField::ClassRef(), ftCurrency},
      {"TKZQBCDField", TKZQBCDField::ClassRef(), ftFMTBcd},
      {"TKZQDateField", TKZQDateField::ClassRef(), ftDate},
      {"TKZQTimeField", TKZQTimeField::ClassRef(), ftTime},
      {"TKZQDateTimeField", TKZQDateTimeField::ClassRef(), ftDateTime},
      {"TKZQBytesField", TKZQBytesField::ClassRef(), ftBytes},
      {"TKZQVarBytesField", TKZQVarBytesField::ClassRef(), ftVarBytes},
      {"TKZQAutoIncField", TKZQAutoIncField::ClassRef(), ftAutoInc},
      {"TKZQBlobField", TKZQBlobField::ClassRef(), ftBlob},
      {"TKZQMemoField", TKZQMemoField::ClassRef(), ftMemo},
      {"TKZQGraphicField", TKZQGraphicField::ClassRef(), ftGraphic},
#if !PLEXARO_OLDEST_BUILD
      {"TKZQFMTBCDField", TKZQFMTBCDField::ClassRef(), ftUnknown},
#endif
  };
}

const std::vector<TComponentClass> &ExpectedComponents() {
  static const std::vector<TComponentClass> classes{
      TComponentClass::Of<TKZQSession>(),     TComponentClass::Of<TKZQDatabase>(),
      TComponentClass::Of<TKZQStoredProc>(),  TComponentClass::Of<TKZQUpdateSQL>(),
      TComponentClass::Of<TKZQQuery>(),       TComponentClass::Of<TKZQTable>(),
      TComponentClass::Of<TKZQSQLMetadata>(), TComponentClass::Of<TKZQBatchMove>()};
  return classes;
}

struct PageRegistration {
  std::string Page;
  std::vector<TComponentClass> Classes;
  size_t ClassesRegisteredBefore;  // size of the class registry when the page came
};
struct FieldRegistration {
  std::vector<TFieldClass> Classes;
  size_t ClassesRegisteredBefore;
};

// Loads the module the way the environment does and records what its Register hands over.
class Package : public testing::Test {
 protected:
  void SetUp() override {
    FHandle = dlopen(PLEXARO_DESIGN_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(FHandle, nullptr) << dlerror();
    FRegister = reinterpret_cast<TPackageRegisterProc>(dlsym(FHandle, PackageRegisterEntry));
    FInfo = reinterpret_cast<TGetPackageInfoProc>(dlsym(FHandle, PackageInfoEntry));
    ASSERT_NE(FRegister, nullptr);
    ASSERT_NE(FInfo, nullptr);
  }
  void TearDown() override {
    RegisterComponentsProc = nullptr;
    RegisterFieldsProc = nullptr;
    UnRegisterClasses(RegisteredClasses());
    if (FHandle) dlclose(FHandle);
  }
  void Record() {
    RegisterComponentsProc = [this](const std::string &page, const std::vector<TComponentClass> &classes) {
      FPages.push_back({page, classes, RegisteredClasses().size()});
    };
    RegisterFieldsProc = [this](const std::vector<TFieldClass> &classes) {
      FFields.push_back({classes, RegisteredClasses().size()});
    };
  }

  void *FHandle = nullptr;
  TPackageRegisterProc FRegister = nullptr;
  TGetPackageInfoProc FInfo = nullptr;
  std::vector<PageRegistration> FPages;
  std::vector<FieldRegistration> FFields;
};

TEST_F(Package, RegisterPutsTheEightComponentsOnThePagePlexaroInOrder) {
  Record();
  FRegister();
  ASSERT_EQ(FPages.size(), 1u);
  EXPECT_EQ(FPages[0].Page, "Plexaro");
  std::vector<std::string> names;
  for (const auto &c : FPages[0].Classes) names.push_back(c.ClassName());
  EXPECT_EQ(names, (std::vector<std::string>{"TKZQSession", "TKZQDatabase", "TKZQStoredProc", "TKZQUpdateSQL",
                                             "TKZQQuery", "TKZQTable", "TKZQSQLMetadata", "TKZQBatchMove"}));
  // The components come first, before any class is registered by name.
  EXPECT_EQ(FPages[0].ClassesRegisteredBefore, 0u);
}

TEST_F(Package, FieldClassesGoToTheClassRegistryThenToTheFieldRegistrationInOneOrder) {
  Record();
  FRegister();
  const auto expected = ExpectedFieldClasses();
  EXPECT_EQ(expected.size(), Build::IsOldestBuild ? 18u : 19u);

  std::vector<std::string> expectedNames, registryNames, fieldNames;
  for (const auto &c : expected) expectedNames.push_back(c.Name);
  for (const auto &c : RegisteredClasses()) registryNames.push_back(c.ClassName());
  ASSERT_EQ(FFields.size(), 1u);
  for (TFieldClass c : FFields[0].Classes) fieldNames.push_back(c->Name);
  EXPECT_EQ(registryNames, expectedNames);
  EXPECT_EQ(fieldNames, expectedNames);
  // The persistent-class registration is complete before the field registration begins.
  EXPECT_EQ(FFields[0].ClassesRegisteredBefore, expected.size());

  // The suite's other field classes stay unregistered (in the oldest build TKZQSingleField and
  // TKZQFMTBCDField do not exist at all).
  for (const char *name : {"TKZQSingleField", "TKZQTimeStampField", "TKZQInternalDateTimeField"}) {
    EXPECT_FALSE(GetClass(name)) << name;
    EXPECT_EQ(std::count(fieldNames.begin(), fieldNames.end(), name), 0) << name;
  }
  if (Build::IsOldestBuild) {
    EXPECT_FALSE(GetClass("TKZQFMTBCDField"));
  }
}

TEST_F(Package, EveryRegisteredClassIsTheRuntimeLibrarysOwn) {
  Record();
  FRegister();
  ASSERT_EQ(FPages.size(), 1u);
  ASSERT_EQ(FFields.size(), 1u);
  const auto &components = ExpectedComponents();
  ASSERT_EQ(FPages[0].Classes.size(), components.size());
  for (size_t i = 0; i < components.size(); ++i) {
    EXPECT_EQ(&FPages[0].Classes[i].Type(), &components[i].Type()) << components[i].ClassName();
  }

  const auto expected = ExpectedFieldClasses();
  ASSERT_EQ(FFields[0].Classes.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].Name);
    EXPECT_EQ(FFields[0].Classes[i], expected[i].Class);
    EXPECT_EQ(FindClass(expected[i].Name).FieldClass(), expected[i].Class);
    // The same reference the runtime library's own field-class table holds.
    if (expected[i].TableType != ftUnknown) {
      EXPECT_EQ(KZQDefaultFieldClasses[expected[i].TableType], expected[i].Class);
    }
  }

  // A field made through a registered reference is of the runtime library's class.
  TField *field = FindClass("TKZQFloatField").FieldClass()->Create(nullptr);
  EXPECT_NE(dynamic_cast<TKZQFloatField *>(field), nullptr);
  EXPECT_EQ(field->ClassName(), "TKZQFloatField");
  FreeComponent(field);
}

TEST_F(Package, RegisterKeepsNoStateBetweenCalls) {
  Record();
  FRegister();
  FRegister();
  ASSERT_EQ(FPages.size(), 2u);
  ASSERT_EQ(FFields.size(), 2u);
  EXPECT_EQ(FPages[0].Classes, FPages[1].Classes);
  EXPECT_EQ(FFields[0].Classes, FFields[1].Classes);
  EXPECT_EQ(RegisteredClasses().size(), ExpectedFieldClasses().size());
}

TEST_F(Package, RegisterFailsInAnEnvironmentWithoutItsHooks) {
  try {
    FRegister();
    FAIL() << "no error";
  } catch (const EComponentError &e) {
    EXPECT_STREQ(e.what(), "Invalid component registration");
  }
  EXPECT_TRUE(RegisteredClasses().empty());

  RegisterComponentsProc = [](const std::string &, const std::vector<TComponentClass> &) {};
  try {
    FRegister();
    FAIL() << "no error";
  } catch (const EDatabaseError &e) {
    EXPECT_STREQ(e.what(), "Invalid field registration");
  }
}

// The fields of a BMP file's headers that tell its size and colours.
struct BitmapHeader {
  bool Valid = false;
  uint32_t FileSize = 0;
  int32_t Width = 0, Height = 0;
  uint16_t BitCount = 0;
  uint32_t ColoursUsed = 0;
};

BitmapHeader ReadBitmapHeader(const TPackageResource &resource) {
  BitmapHeader header;
  if (resource.Size < 54 || resource.Data[0] != 'B' || resource.Data[1] != 'M') return header;
  auto u32 = [&](size_t at) {
    uint32_t v;
    std::memcpy(&v, resource.Data + at, 4);
    return v;
  };
  header.FileSize = u32(2);
  header.Width = static_cast<int32_t>(u32(18));
  header.Height = static_cast<int32_t>(u32(22));
  std::memcpy(&header.BitCount, resource.Data + 28, 2);
  header.ColoursUsed = u32(46);
  header.Valid = u32(14) >= 40;
  return header;
}

// A palette image: a whole 24 by 24 BMP file of 16 colours.
void ExpectPaletteImage(const TPackageResource *image) {
  ASSERT_NE(image, nullptr);
  const BitmapHeader header = ReadBitmapHeader(*image);
  ASSERT_TRUE(header.Valid);
  EXPECT_EQ(header.FileSize, image->Size);
  EXPECT_EQ(header.Width, 24);
  EXPECT_EQ(std::abs(header.Height), 24);
  EXPECT_EQ(header.BitCount, 4);  // 16 colours
  EXPECT_TRUE(header.ColoursUsed == 0 || header.ColoursUsed == 16) << header.ColoursUsed;
}

TEST_F(Package, CarriesASixteenColourImageForEveryComponentButTheMetadataSet) {
  const TPackageInfo *info = FInfo();
  ASSERT_NE(info, nullptr);
  std::set<std::string> names;
  for (size_t i = 0; i < info->ResourceCount; ++i) names.insert(info->Resources[i].Name);
  EXPECT_EQ(names, (std::set<std::string>{"TKZQSESSION", "TKZQDATABASE", "TKZQSTOREDPROC", "TKZQUPDATESQL",
                                          "TKZQQUERY", "TKZQTABLE", "TKZQBATCHMOVE"}));

  // The environment finds each palette image by the component's class name in upper case.
  for (const auto &component : ExpectedComponents()) {
    const std::string name = UpperCase(component.ClassName());
    SCOPED_TRACE(name);
    const TPackageResource *image = FindPackageResource(*info, name);
    if (name == "TKZQSQLMETADATA") {
      EXPECT_EQ(image, nullptr);
      continue;
    }
    ExpectPaletteImage(image);
  }
}

// The schema metadata data set's image is the runtime library's own, found there by the same
// name; the runtime library is a package programs load, not a design-time one.
TEST(RuntimePackage, CarriesTheImageOfTheMetadataSet) {
  void *handle = dlopen(PLEXARO_RUNTIME_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr) << dlerror();
  auto info = reinterpret_cast<TGetPackageInfoProc>(dlsym(handle, PackageInfoEntry));
  ASSERT_NE(info, nullptr);
  ASSERT_NE(info(), nullptr);
  EXPECT_FALSE(info()->DesignOnly);
  EXPECT_NE(std::string(info()->Description).find(Build::Tag), std::string::npos);
  ASSERT_EQ(info()->ResourceCount, 1u);
  ExpectPaletteImage(FindPackageResource(*info(), UpperCase(TComponentClass::Of<TKZQSQLMetadata>().ClassName())));
  for (const auto &component : ExpectedComponents()) {
    const std::string name = UpperCase(component.ClassName());
    if (name != "TKZQSQLMETADATA") EXPECT_EQ(FindPackageResource(*info(), name), nullptr) << name;
  }
  dlclose(handle);
}

TEST_F(Package, IsADesignOnlyPackageWithItsDescription) {
  const TPackageInfo *info = FInfo();
  ASSERT_NE(info, nullptr);
  EXPECT_TRUE(info->DesignOnly);
  const std::string description = info->Description;
  EXPECT_TRUE(description.starts_with("Plexaro ")) << description;
  EXPECT_NE(description.find(Build::Tag), std::string::npos) << description;
  EXPECT_TRUE(description.ends_with("design-time support")) << description;
}

// What a module's dynamic section and dynamic symbol table say: the libraries it needs and the
// names it defines itself.
struct ModuleLinkage {
  std::vector<std::string> Needed;
  std::vector<std::string> Defined;  // demangled
};

ModuleLinkage ReadModuleLinkage(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  const std::string image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ModuleLinkage linkage;
  if (image.size() < sizeof(Elf64_Ehdr) || image.compare(0, 4, ELFMAG) != 0 || image[EI_CLASS] != ELFCLASS64)
    return linkage;
  Elf64_Ehdr ehdr;
  std::memcpy(&ehdr, image.data(), sizeof ehdr);
  auto section = [&](size_t index) {
    Elf64_Shdr shdr;
    std::memcpy(&shdr, image.data() + ehdr.e_shoff + index * ehdr.e_shentsize, sizeof shdr);
    return shdr;
  };
  for (size_t i = 0; i < ehdr.e_shnum; ++i) {
    const Elf64_Shdr shdr = section(i);
    const char *strings = image.data() + section(shdr.sh_link).sh_offset;
    if (shdr.sh_type == SHT_DYNAMIC) {
      for (size_t at = 0; at + sizeof(Elf64_Dyn) <= shdr.sh_size; at += sizeof(Elf64_Dyn)) {
        Elf64_Dyn dyn;
        std::memcpy(&dyn, image.data() + shdr.sh_offset + at, sizeof dyn);
        if (dyn.d_tag == DT_NEEDED) linkage.Needed.emplace_back(strings + dyn.d_un.d_val);
      }
    } else if (shdr.sh_type == SHT_DYNSYM) {
      for (size_t at = 0; at + sizeof(Elf64_Sym) <= shdr.sh_size; at += sizeof(Elf64_Sym)) {
        Elf64_Sym sym;
        std::memcpy(&sym, image.data() + shdr.sh_offset + at, sizeof sym);
        if (sym.st_shndx == SHN_UNDEF || sym.st_name == 0) continue;
        const char *name = strings + sym.st_name;
        int status = 0;
        char *demangled = abi::__cxa_demangle(name, nullptr, nullptr, &status);
        linkage.Defined.emplace_back(status == 0 && demangled ? demangled : name);
        std::free(demangled);
      }
    }
  }
  return linkage;
}

TEST(PackageModule, NeedsTheRuntimeLibraryAndHoldsNoRegistryOfItsOwn) {
  const ModuleLinkage linkage = ReadModuleLinkage(PLEXARO_DESIGN_MODULE);
  // The runtime library by its shared-object name (with or without its major version).
  EXPECT_NE(std::find_if(linkage.Needed.begin(), linkage.Needed.end(),
                         [](const std::string &n) { return n == "libPlexaro.so" || n.rfind("libPlexaro.so.", 0) == 0; }),
            linkage.Needed.end());
  ASSERT_FALSE(linkage.Defined.empty());
  EXPECT_NE(std::find(linkage.Defined.begin(), linkage.Defined.end(), "Register"), linkage.Defined.end());
  EXPECT_NE(std::find(linkage.Defined.begin(), linkage.Defined.end(), "GetPackageInfo"), linkage.Defined.end());
  // The registration routines, their hooks and the class registry are the runtime library's;
  // a module that made its own would register into a registry nobody reads.
  for (const std::string &name : linkage.Defined) {
    for (const char *routine : {"Plexaro::RegisterComponents", "Plexaro::RegisterFields", "Plexaro::RegisterClass",
                                "Plexaro::UnRegisterClass", "Plexaro::FindClass", "Plexaro::GetClass",
                                "Plexaro::RegisteredClasses", "Plexaro::TPersistentClass::ClassName"}) {
      EXPECT_FALSE(name.starts_with(routine)) << name;
    }
  }
}

}  // namespace
