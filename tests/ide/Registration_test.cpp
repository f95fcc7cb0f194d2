// The environment's registration routines: the two hooks and their errors when unset, and the
// class registry behind finding classes by name; the resource lookup of a package.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/db/DBError.h"
#include "platform/ide/Package.h"
#include "platform/ide/Registration.h"

using namespace Plexaro;

namespace {

// Two empty component classes that differ only in name. TOtherThing is passed to the hooks but
// never put into the class registry.
class TPaletteThing : public TComponent {
 public:
  using TComponent::TComponent;
};
class TOtherThing : public TComponent {
 public:
  using TComponent::TComponent;
};

// Leaves hooks and registry as it found them: empty.
class Registration : public testing::Test {
 protected:
  // Both hooks are nulled and every registered class is removed, so each test starts with nothing.
  void TearDown() override {
    RegisterComponentsProc = nullptr;
    RegisterFieldsProc = nullptr;
    UnRegisterClasses(RegisteredClasses());
  }
};

// Class names in the order the registry lists them.
std::vector<std::string> Names(const std::vector<TPersistentClass> &classes) {
  std::vector<std::string> names;
  for (const auto &c : classes) names.push_back(c.ClassName());
  return names;
}

// With no hooks set, a component registration raises EComponentError and a field registration
// raises EDatabaseError, each with its own text.
TEST_F(Registration, WithoutHooksBothRegistrationsFailWithTheirMessages) {
  try {
    RegisterComponents("Plexaro", {TComponentClass::Of<TPaletteThing>()});
    FAIL() << "no error";
  } catch (const EComponentError &e) {
    EXPECT_STREQ(e.what(), "Invalid component registration");
  }
  try {
    RegisterFields({TStringField::ClassRef()});
    FAIL() << "no error";
  } catch (const EDatabaseError &e) {
    EXPECT_STREQ(e.what(), "Invalid field registration");
  }
  // Each hook stands alone: one set leaves the other registration failing.
  RegisterFieldsProc = [](const std::vector<TFieldClass> &) {};
  // Even an empty list fails while its own hook is unset.
  EXPECT_THROW(RegisterComponents("Plexaro", {}), EComponentError);
  EXPECT_NO_THROW(RegisterFields({}));
}

TEST_F(Registration, HooksReceivePageAndClassesAsGiven) {
  std::vector<std::string> log;
  // The recorded log shows each hook gets the page and the classes in the order given.
  RegisterComponentsProc = [&](const std::string &page, const std::vector<TComponentClass> &classes) {
    for (const auto &c : classes) log.push_back(page + ":" + c.ClassName());
  };
  RegisterFieldsProc = [&](const std::vector<TFieldClass> &classes) {
    for (TFieldClass c : classes) log.push_back(std::string("field:") + c->Name);
  };
  RegisterComponents("Data Access", {TComponentClass::Of<TOtherThing>(), TComponentClass::Of<TPaletteThing>()});
  RegisterFields({TIntegerField::ClassRef(), TStringField::ClassRef()});
  EXPECT_EQ(log, (std::vector<std::string>{"Data Access:TOtherThing", "Data Access:TPaletteThing",
                                           "field:TIntegerField", "field:TStringField"}));
  // Calling a hook does not add anything that FindClass can see.
  EXPECT_TRUE(RegisteredClasses().empty()) << "the hooks alone register nothing by name";
}

TEST_F(Registration, ClassRegistryFindsByNameWithoutCaseInOrder) {
  // One list can hold field classes and component classes together.
  RegisterClasses({TStringField::ClassRef(), TComponentClass::Of<TPaletteThing>(), TIntegerField::ClassRef()});
  // Registering the same class again neither duplicates it nor moves it from its first place.
  RegisterClass(TStringField::ClassRef());  // again: nothing changes
  EXPECT_EQ(Names(RegisteredClasses()), (std::vector<std::string>{"TStringField", "TPaletteThing", "TIntegerField"}));

  // Lookup ignores case, and the result gives back the class reference it was registered with.
  EXPECT_EQ(FindClass("tstringfield").FieldClass(), TStringField::ClassRef());
  EXPECT_EQ(FindClass("TPALETTETHING").Type(), &typeid(TPaletteThing));
  EXPECT_EQ(FindClass("TPaletteThing"), TPersistentClass(TComponentClass::Of<TPaletteThing>()));
  // GetClass gives an empty result for an unknown name, where FindClass raises EClassNotFound
  // naming the class.
  EXPECT_FALSE(GetClass("TOtherThing"));
  try {
    FindClass("TOtherThing");
    FAIL() << "no error";
  } catch (const EClassNotFound &e) {
    EXPECT_STREQ(e.what(), "Class TOtherThing not found");
  }

  // A class found by name makes objects of that very class.
  TField *field = FindClass("TIntegerField").FieldClass()->Create(nullptr);
  // The created object's dynamic type is the registered class itself.
  EXPECT_NE(dynamic_cast<TIntegerField *>(field), nullptr);
  FreeComponent(field);

  UnRegisterClass(TComponentClass::Of<TPaletteThing>());
  // Removing a class that is not registered is a no-op, and the order of the rest is kept.
  UnRegisterClass(TComponentClass::Of<TOtherThing>());  // not registered: nothing happens
  EXPECT_EQ(Names(RegisteredClasses()), (std::vector<std::string>{"TStringField", "TIntegerField"}));
}

TEST_F(Registration, AnotherClassUnderARegisteredNameIsRefused) {
  RegisterClass(TStringField::ClassRef());
  // A different class under a name equal to a registered one except for case. It is refused, the
  // message quotes the name as given, and the first entry still wins.
  static const TFieldClassInfo impostor{"TSTRINGFIELD", &CreateFieldInstance<TWideStringField>};
  try {
    RegisterClass(&impostor);
    FAIL() << "no error";
  } catch (const EFilerError &e) {
    EXPECT_STREQ(e.what(), "A class named TSTRINGFIELD already exists");
  }
  EXPECT_EQ(FindClass("TStringField").FieldClass(), TStringField::ClassRef());
  // An empty class reference is refused with EAssertionFailed.
  EXPECT_THROW(RegisterClass(TPersistentClass()), EAssertionFailed);
}

TEST(PackageResource, FoundByNameWithoutCase) {
  const unsigned char bytes[] = {'B', 'M'};
  // Two resources share the same bytes with different sizes. The lookup returns a pointer into
  // this array, matched by name without case.
  const TPackageResource resources[] = {{"TKZQTABLE", bytes, 2}, {"TKZQQUERY", bytes, 1}};
  const TPackageInfo info{"test package", true, resources, 2};
  EXPECT_EQ(FindPackageResource(info, "TKZQQUERY"), &resources[1]);
  EXPECT_EQ(FindPackageResource(info, "TKZQTable"), &resources[0]);
  EXPECT_EQ(FindPackageResource(info, "TKZQSQLMETADATA"), nullptr);
  // A package with a null table and a count of 0 finds nothing.
  const TPackageInfo none{"empty", false, nullptr, 0};
  EXPECT_EQ(FindPackageResource(none, "TKZQTABLE"), nullptr);
}

}  // namespace
