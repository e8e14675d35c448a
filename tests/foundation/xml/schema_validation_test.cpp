/*
 * Exercises XSD validation three ways: ValidateXmlWithSchema, which takes an explicit namespace
 * and schema file; ValidateXmlInSchemaFolder, which follows the document's xsi:schemaLocation
 * hints inside a folder; and TvlxSchemaValidator directly. The fixture writes an order schema that
 * includes a types schema into a temporary folder, and Order builds documents against it. The
 * tests check the error lists and messages, the order of argument checks, that hints and includes
 * cannot reach outside the schema folder, and that kept schemas are read again when their files or
 * links change. Several results are checked against xmllint. The last group validates the shipped
 * schema packages and bounds the memory that one-off folders leave behind.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "fixtures/nfe_fixture.h"
#include "fixtures/test_support.h"
#include "foundation/exceptions/exceptions.h"
#include "foundation/xml/schema_validator.h"
#include "foundation/xml/xpath.h"
#include "platform/string_list.h"

namespace trevolan {
namespace {

using testing::MakeSignedNFe;
using testing::NFeFixtureOptions;
using testing::NFeLayoutVersion;
using testing::ProgramFolderOverride;
using testing::ReadFile;
using testing::SharedSamplesFolder;
using testing::ShippedSchemasFolder;
using testing::TemporaryFolder;

// TCode is exactly three digits. Tests widen or change it by rewriting the literal "{3}" in this
// text.
constexpr const char* kTypesSchema =
    "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" targetNamespace=\"urn:order\" "
    "xmlns=\"urn:order\" elementFormDefault=\"qualified\">"
    "<xs:simpleType name=\"TCode\"><xs:restriction base=\"xs:string\">"
    "<xs:pattern value=\"[0-9]{3}\"/></xs:restriction></xs:simpleType></xs:schema>";

// The include names types.xsd relatively, so it resolves beside order.xsd. Tests swap that name by
// replacing its 9 characters.
constexpr const char* kOrderSchema =
    "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" targetNamespace=\"urn:order\" "
    "xmlns=\"urn:order\" elementFormDefault=\"qualified\">"
    "<xs:include schemaLocation=\"types.xsd\"/>"
    "<xs:element name=\"order\"><xs:complexType><xs:sequence>"
    "<xs:element name=\"code\" type=\"TCode\"/>"
    "<xs:element name=\"quantity\" type=\"xs:positiveInteger\"/>"
    "<xs:element name=\"note\" type=\"xs:string\" minOccurs=\"0\"/>"
    "</xs:sequence></xs:complexType></xs:element></xs:schema>";

// Takes any content, so a document validated against it by mistake passes.
constexpr const char* kLenientOrderSchema =
    "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" targetNamespace=\"urn:order\">"
    "<xs:element name=\"order\"><xs:complexType><xs:sequence>"
    "<xs:any processContents=\"skip\" minOccurs=\"0\" maxOccurs=\"unbounded\"/>"
    "</xs:sequence></xs:complexType></xs:element></xs:schema>";

// The hint opens the schemaLocation pair with the namespace and a space. Order appends the
// location and the closing quote, so Order(body, "order.xsd") ends the attribute as
// schemaLocation="urn:order order.xsd".
constexpr const char* kHint =
    " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:schemaLocation=\"urn:order ";

// With an empty hint, no xsi attributes are added, so folder validation has no schema to find for
// the root.
std::string Order(const std::string& body, const std::string& hint = "") {
    return "<order xmlns=\"urn:order\"" + (hint.empty() ? "" : kHint + hint + "\"") + ">" + body +
           "</order>";
}

// The three-digit code and quantity 2 satisfy both required elements. The optional note is left
// out.
const std::string kValidBody = "<code>123</code><quantity>2</quantity>";
// Three faults: a code off its pattern, a quantity below one, an element the schema lacks.
const std::string kThreeFaults = "<code>12</code><quantity>0</quantity><extra/>";

// Changes the process's current folder for the life of the object.
class CurrentFolderOverride {
public:
    // The old folder is captured before the change so the destructor can restore it. If the change
    // throws, the object is never built and there is nothing to restore.
    explicit CurrentFolderOverride(const std::string& folder)
        : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~CurrentFolderOverride() { std::filesystem::current_path(previous_); }

private:
    std::filesystem::path previous_;
};

class SchemaValidationTest : public ::testing::Test {
protected:
    // Folder_.Path() ends with a separator, since names are appended to it directly. schemaFolder_
    // has no trailing separator, so tests add "/" before file names.
    void SetUp() override {
        folder_.Write("schemas/types.xsd", kTypesSchema);
        schemaFile_ = folder_.Write("schemas/order.xsd", kOrderSchema);
        schemaFolder_ = folder_.Path() + "schemas";
    }

    // xmllint's verdict on the document against the order schema, which shares nothing with our
    // reading of the schema files.
    bool XmllintValidates(const std::string& xml) const {
        // Each call overwrites document.xml. A RunProgram result that holds a value is taken as
        // xmllint accepting the file.
        return testing::RunProgram({"xmllint", "--noout", "--schema", schemaFile_,
                                    folder_.Write("document.xml", xml)})
            .has_value();
    }

    TemporaryFolder folder_;
    std::string schemaFile_;
    std::string schemaFolder_;
};

TEST_F(SchemaValidationTest, AValidDocumentPassesThroughASchemaWithAnInclude) {
    EXPECT_EQ(ValidateXmlWithSchema(Order(kValidBody), "urn:order", schemaFile_), "");
}

// The reasons arrive in document order: code, quantity, extra. The message is a fixed prefix plus
// the first reason, and ClassName reports EvlxException even though the caught type is
// SchemaValidationError.
TEST_F(SchemaValidationTest, AFailureNamesTheFirstReasonAndCarriesThemAll) {
    try {
        ValidateXmlWithSchema(Order(kThreeFaults), "urn:order", schemaFile_);
        FAIL() << "no exception";
    } catch (const SchemaValidationError& failure) {
        ASSERT_EQ(failure.Errors().size(), 3u);
        EXPECT_NE(failure.Errors()[0].find("code"), std::string::npos);
        EXPECT_NE(failure.Errors()[1].find("quantity"), std::string::npos);
        EXPECT_NE(failure.Errors()[2].find("extra"), std::string::npos);
        EXPECT_EQ(
            failure.Message(),
            "O arquivo contém 1 ou mais erros no de validação de esquema " + failure.Errors()[0]);
        EXPECT_STREQ(failure.ClassName(), "EvlxException");
    }
}

// A missing schema file is reported before an empty URI, and both before the text is parsed. Only
// once both arguments are good does the unparseable text raise an Exception.
TEST_F(SchemaValidationTest, ArgumentChecksComeBeforeValidationAndTheMissingFileWins) {
    try {
        ValidateXmlWithSchema("not even xml", "", folder_.Path() + "missing.xsd");
        FAIL() << "no exception";
    } catch (const EvlxFileNotFoundException& failure) {
        EXPECT_EQ(failure.Message(),
                  "Arquivo de esquema: " + folder_.Path() + "missing.xsd não encontrado.");
    }
    try {
        ValidateXmlWithSchema("not even xml", "", schemaFile_);
        FAIL() << "no exception";
    } catch (const EvlxCheckParams& failure) {
        EXPECT_EQ(failure.Message(), "URI deve ser informado para realizar a validação de Esquema");
    }
    EXPECT_THROW(ValidateXmlWithSchema("not even xml", "urn:order", schemaFile_), Exception);
}

// AddSchema refuses a namespace other than the schema's targetNamespace, and also refuses a file
// that does not exist.
TEST_F(SchemaValidationTest, ASchemaAddedUnderAnotherNamespaceIsRefused) {
    TvlxSchemaValidator validator;
    EXPECT_THROW(validator.AddSchema("urn:other", schemaFile_), XmlLibraryError);
    EXPECT_THROW(validator.AddSchema("urn:order", folder_.Path() + "none.xsd"), XmlLibraryError);
}

// The current folder holds a lenient order.xsd that would accept the three faults. The thrown
// error shows the hint was resolved in the schema folder, and the final check shows validation did
// not move the current folder.
TEST_F(SchemaValidationTest, HintsResolveInTheSchemaFolderAndTheCurrentFolderStaysPut) {
    TemporaryFolder elsewhere;
    elsewhere.Write("order.xsd", kLenientOrderSchema);
    CurrentFolderOverride current(elsewhere.Path());
    const auto before = std::filesystem::current_path();

    EXPECT_EQ(ValidateXmlInSchemaFolder(Order(kValidBody, "order.xsd"), schemaFolder_), "");
    try {
        ValidateXmlInSchemaFolder(Order(kThreeFaults, "order.xsd"), schemaFolder_);
        FAIL() << "validated against the schema of the current folder";
    } catch (const SchemaValidationError& failure) {
        EXPECT_EQ(failure.Errors().size(), 3u);
    }
    EXPECT_EQ(std::filesystem::current_path(), before);
}

TEST_F(SchemaValidationTest, SeveralNamespacesAreValidatedTogether) {
    // A stamped order: the stamp's schema takes the order strictly, so both must be known.
    folder_.Write("schemas/stamp.xsd",
                  "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
                  "targetNamespace=\"urn:stamp\" elementFormDefault=\"qualified\">"
                  "<xs:element name=\"stamped\"><xs:complexType><xs:sequence>"
                  "<xs:any namespace=\"urn:order\" processContents=\"strict\"/>"
                  "<xs:element name=\"stamp\"><xs:simpleType><xs:restriction base=\"xs:string\">"
                  "<xs:enumeration value=\"ok\"/></xs:restriction></xs:simpleType></xs:element>"
                  "</xs:sequence></xs:complexType></xs:element></xs:schema>");
    // With hints, the root names both schema files. Without them, the validator must be given both
    // namespaces through AddSchema.
    const auto stamped = [](const std::string& code, const std::string& stamp, bool hints) {
        return std::string("<s:stamped xmlns:s=\"urn:stamp\"") +
               (hints ? " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                        "xsi:schemaLocation=\"urn:stamp stamp.xsd urn:order order.xsd\""
                      : "") +
               "><order xmlns=\"urn:order\"><code>" + code +
               "</code><quantity>1</quantity></order><s:stamp>" + stamp + "</s:stamp></s:stamped>";
    };
    EXPECT_EQ(ValidateXmlInSchemaFolder(stamped("123", "ok", true), schemaFolder_), "");
    EXPECT_THROW(ValidateXmlInSchemaFolder(stamped("12", "ok", true), schemaFolder_),
                 SchemaValidationError);
    EXPECT_THROW(ValidateXmlInSchemaFolder(stamped("123", "no", true), schemaFolder_),
                 SchemaValidationError);

    // Code "12" breaks the order schema and stamp "no" breaks the stamp enumeration, giving one
    // reason each, so two in all.
    TvlxSchemaValidator validator;
    validator.SetSchemaFolder(schemaFolder_);
    validator.AddSchema("urn:order", schemaFile_);
    validator.AddSchema("urn:stamp", schemaFolder_ + "/stamp.xsd");
    validator.SetXml(stamped("123", "ok", false));
    EXPECT_EQ(validator.Validate(), "");
    validator.SetXml(stamped("12", "no", false));
    StringList reasons;
    validator.BuildErrorList(&reasons);
    EXPECT_EQ(reasons.Count(), 2u);
}

// A remote URL, a file URL, a relative escape and a missing file are all refused. Each gives two
// reasons: one naming the hint, then no declaration for the root.
TEST_F(SchemaValidationTest, HintsThatLeaveTheSchemaFolderAreNotFollowed) {
    TemporaryFolder elsewhere;
    const std::string outside = elsewhere.Write("order.xsd", kLenientOrderSchema);
    const std::string hints[] = {"http://example.invalid/order.xsd", "file://" + outside,
                                 "../../" + outside, "missing.xsd"};
    for (const std::string& hint : hints) {
        try {
            ValidateXmlInSchemaFolder(Order(kValidBody, hint), schemaFolder_);
            FAIL() << hint;
        } catch (const SchemaValidationError& failure) {
            ASSERT_EQ(failure.Errors().size(), 2u) << hint;
            EXPECT_NE(failure.Errors()[0].find(hint), std::string::npos) << failure.Errors()[0];
            EXPECT_NE(failure.Errors()[1].find("No matching global declaration"),
                      std::string::npos);
        }
    }
    // Without any hint, only the missing-declaration reason is left.
    try {
        ValidateXmlInSchemaFolder(Order(kValidBody), schemaFolder_);
        FAIL() << "a document without hints validated";
    } catch (const SchemaValidationError& failure) {
        ASSERT_EQ(failure.Errors().size(), 1u);
        EXPECT_NE(failure.Errors()[0].find("No matching global declaration"), std::string::npos);
    }
}

// Each location points the include outside the schema folder, and AddSchema must refuse it while
// compiling.
TEST_F(SchemaValidationTest, SchemaIncludesMayNotReadOutsideTheirFolders) {
    TemporaryFolder elsewhere;
    const std::string outside = elsewhere.Write("types.xsd", kTypesSchema);
    for (const std::string& location :
         {"file://" + outside, std::string("http://example.invalid/types.xsd"),
          "../../../../../../../../.." + outside}) {
        std::string leaky = kOrderSchema;
        leaky.replace(leaky.find("types.xsd"), 9, location);
        const std::string file = folder_.Write("schemas/leaky.xsd", leaky);
        TvlxSchemaValidator validator;
        validator.SetSchemaFolder(schemaFolder_);
        EXPECT_THROW(validator.AddSchema("urn:order", file), XmlLibraryError) << location;
    }
    // A base address that moves the include out, and an external entity, which the schema
    // compiler would substitute.
    std::string rebased = kOrderSchema;
    // Replacing zero characters inserts the text, so xml:base lands on the include element just
    // before its schemaLocation.
    rebased.replace(rebased.find("schemaLocation"), 0,
                    "xml:base=\"file://" + elsewhere.Path() + "\" ");
    std::string entity = kOrderSchema;
    entity.replace(entity.find("<xs:include"), 0,
                   "<xs:annotation><xs:documentation>&leak;</xs:documentation></xs:annotation>");
    // The DOCTYPE goes first so the entity is declared before the annotation uses it.
    entity = "<!DOCTYPE xs:schema [<!ENTITY leak SYSTEM \"file://" + outside + "\">]>" + entity;
    for (const std::string& leaky : {rebased, entity}) {
        const std::string file = folder_.Write("schemas/leaky.xsd", leaky);
        TvlxSchemaValidator validator;
        validator.SetSchemaFolder(schemaFolder_);
        EXPECT_THROW(validator.AddSchema("urn:order", file), XmlLibraryError) << leaky;
    }
}

// The relative folder, written with a Windows separator, resolves against the program folder and
// not the current one. GetSchemaFolder returns it canonical, with no trailing separator.
TEST_F(SchemaValidationTest, ARelativeSchemaFolderIsTakenFromTheProgramFolder) {
    ProgramFolderOverride programFolder(folder_.Path());
    TemporaryFolder elsewhere;
    CurrentFolderOverride current(elsewhere.Path());
    TvlxSchemaValidator validator;
    validator.SetSchemaFolder("schemas\\");
    EXPECT_EQ(validator.GetSchemaFolder(), std::filesystem::canonical(schemaFolder_).string());
    EXPECT_EQ(ValidateXmlInSchemaFolder(Order(kValidBody, "order.xsd"), "schemas"), "");

    try {
        // A folder that does not exist is rejected at once with this message.
        validator.SetSchemaFolder("nowhere");
        FAIL() << "no exception";
    } catch (const EvlxException& failure) {
        EXPECT_STREQ(failure.ClassName(), "EvlxException");
        EXPECT_EQ(failure.Message(),
                  "Invalid Schema Folder nowhere. Directory doesn\u00B4t exist.");
    }
}

// The attached validator reads the document held by the TvlxXPath. A later SetXml on that document
// is seen by the next Validate, which joins the reasons with no separator.
TEST_F(SchemaValidationTest, AnAttachedValidatorWorksOnTheOtherWrappersDocument) {
    TvlxXPath document;
    document.SetXml(Order(kThreeFaults));
    const auto validator = TvlxSchemaValidator::CreateAttached(document);
    validator->SetSchemaFolder(schemaFolder_);
    validator->AddSchema("urn:order", schemaFile_);

    StringList reasons;
    validator->BuildErrorList(&reasons);
    ASSERT_EQ(reasons.Count(), 3u);
    EXPECT_EQ(validator->Validate(), reasons[0] + reasons[1] + reasons[2]);

    document.SetXml(Order(kValidBody));
    EXPECT_EQ(validator->Validate(), "");
}

TEST_F(SchemaValidationTest, AKeptSchemaIsReadAgainWhenItsFileChanges) {
    const std::string hinted = Order("<code>1234</code><quantity>1</quantity>", "order.xsd");
    EXPECT_THROW(ValidateXmlInSchemaFolder(hinted, schemaFolder_), SchemaValidationError);
    std::string wider = kTypesSchema;
    wider.replace(wider.find("{3}"), 3, "{3,4}");
    std::string renamed = kOrderSchema;
    renamed.replace(renamed.find("types.xsd"), 9, "types4.xsd");
    folder_.Write("schemas/types4.xsd", wider);
    folder_.Write("schemas/order.xsd", renamed);
    EXPECT_EQ(ValidateXmlInSchemaFolder(hinted, schemaFolder_), "");
}

// sed -i writes a new file and renames it over the old one; cp -p rewrites the old file and
// puts back its size and modification time.
TEST_F(SchemaValidationTest, AKeptSchemaIsCompiledAgainWhenAnIncludedFileChanges) {
    const std::string types = folder_.Path() + "schemas/types.xsd";
    std::string fourDigits = kTypesSchema;
    fourDigits.replace(fourDigits.find("{3}"), 3, "{4}");
    // Replacing "{3}" with "{4}" keeps the file the same size. The in-place copy also restores the
    // modification time, so detection cannot rest on size and time alone. sed instead puts a new
    // file in place.
    const std::function<bool()> changes[] = {
        [&] {
            return testing::RunProgram({"sed", "-i", "s/{3}/{4}/", types}).has_value();
        },
        [&] {
            return testing::PutKeepingTheTime(types, fourDigits, testing::TimeKeepingCopy::InPlace);
        }};
    for (const auto& change : changes) {
        // Each round starts from three digits and primes both entry points with a failing
        // four-digit code, so both kept schemas exist before the change.
        folder_.Write("schemas/types.xsd", kTypesSchema);
        const std::string hinted = Order("<code>1234</code><quantity>1</quantity>", "order.xsd");
        const std::string added = Order("<code>1234</code><quantity>1</quantity>");
        EXPECT_THROW(ValidateXmlInSchemaFolder(hinted, schemaFolder_), SchemaValidationError);
        EXPECT_THROW(ValidateXmlWithSchema(added, "urn:order", schemaFile_), SchemaValidationError);

        ASSERT_TRUE(change());
        // This confirms the change really landed before the revalidation is judged.
        ASSERT_EQ(ReadFile(types), fourDigits);
        EXPECT_EQ(ValidateXmlInSchemaFolder(hinted, schemaFolder_), "");
        EXPECT_EQ(ValidateXmlWithSchema(added, "urn:order", schemaFile_), "");
    }
}

// The types schema with the code pattern of the given number of digits.
std::string TypesWithDigits(int digits) {
    // For example, TypesWithDigits(4) rewrites the pattern to [0-9]{4}.
    std::string types = kTypesSchema;
    types.replace(types.find("{3}"), 3, "{" + std::to_string(digits) + "}");
    return types;
}

// The order schema including its types from the given location.
std::string OrderIncluding(const std::string& location) {
    std::string order = kOrderSchema;
    order.replace(order.find("types.xsd"), 9, location);
    return order;
}

// A schema file is read in the encoding it declares, as xmllint reads it: the schema itself and
// the files it includes.
TEST_F(SchemaValidationTest, ASchemaInLatin1WithAnAccentedWordValidates) {
    // The annotation goes after the first '>', inside the opening schema tag's element, and holds
    // one Latin-1 byte that is invalid as UTF-8. The encoding declaration is put in front.
    const auto latin1 = [](const std::string& schema) {
        std::string text = schema;
        text.insert(text.find('>') + 1,
                    "<xs:annotation><xs:documentation>C\xf3"
                    "digo do pedido</xs:documentation></xs:annotation>");
        return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n" + text;
    };
    folder_.Write("schemas/types.xsd", latin1(kTypesSchema));
    folder_.Write("schemas/order.xsd", latin1(kOrderSchema));
    EXPECT_EQ(ValidateXmlWithSchema(Order(kValidBody), "urn:order", schemaFile_), "");
    EXPECT_EQ(ValidateXmlInSchemaFolder(Order(kValidBody, "order.xsd"), schemaFolder_), "");
    EXPECT_THROW(ValidateXmlInSchemaFolder(Order(kThreeFaults, "order.xsd"), schemaFolder_),
                 SchemaValidationError);
    // Xmllint reaches the same verdicts on the same files.
    EXPECT_TRUE(XmllintValidates(Order(kValidBody)));
    EXPECT_FALSE(XmllintValidates(Order(kThreeFaults)));
}

// An administrator points an included name at a new file with ln -sfn: the next validation
// follows the link to it.
TEST_F(SchemaValidationTest, AnIncludeLinkSwitchedToAnotherFileIsReadAgain) {
    folder_.Write("schemas/types3.xsd", TypesWithDigits(3));
    folder_.Write("schemas/types4.xsd", TypesWithDigits(4));
    const std::string types = schemaFolder_ + "/types.xsd";
    std::filesystem::remove(types);
    // Types.xsd becomes a relative link to the three-digit file. ln -sfn later swaps its target
    // without touching order.xsd.
    std::filesystem::create_symlink("types3.xsd", types);
    const std::string fourDigits = Order("<code>1234</code><quantity>1</quantity>");
    EXPECT_THROW(ValidateXmlWithSchema(fourDigits, "urn:order", schemaFile_),
                 SchemaValidationError);
    EXPECT_FALSE(XmllintValidates(fourDigits));
    ASSERT_TRUE(testing::RunProgram({"ln", "-sfn", "types4.xsd", types}).has_value());
    EXPECT_EQ(ValidateXmlWithSchema(fourDigits, "urn:order", schemaFile_), "");
    EXPECT_TRUE(XmllintValidates(fourDigits));
    ASSERT_TRUE(testing::RunProgram({"ln", "-sfn", "types3.xsd", types}).has_value());
    EXPECT_THROW(ValidateXmlWithSchema(fourDigits, "urn:order", schemaFile_),
                 SchemaValidationError);
    EXPECT_FALSE(XmllintValidates(fourDigits));
}

// The schema compiler opens a location as written and only then unescaped: "b%20c.xsd" is the
// file of that very name when there is one, else "b c.xsd". That file is the one checked against
// the folder and watched for changes.
TEST_F(SchemaValidationTest, AnEscapedIncludeIsCheckedAndWatchedAsTheFileTheCompilerOpens) {
    TemporaryFolder elsewhere;
    const std::string outside = elsewhere.Write("types.xsd", TypesWithDigits(4));
    // Full path of the include as written, percent sign and all.
    const std::string escaped = schemaFolder_ + "/b%20c.xsd";
    folder_.Write("schemas/order.xsd", OrderIncluding("b%20c.xsd"));
    folder_.Write("schemas/b c.xsd", TypesWithDigits(3));
    const std::string threeDigits = Order(kValidBody);
    const std::string fourDigits = Order("<code>1234</code><quantity>1</quantity>");

    // Only the unescaped name exists.
    EXPECT_EQ(ValidateXmlWithSchema(threeDigits, "urn:order", schemaFile_), "");
    EXPECT_TRUE(XmllintValidates(threeDigits));
    // The escaped name exists too and is the one read; a change to it is seen.
    folder_.Write("schemas/b%20c.xsd", TypesWithDigits(4));
    EXPECT_EQ(ValidateXmlWithSchema(fourDigits, "urn:order", schemaFile_), "");
    EXPECT_THROW(ValidateXmlWithSchema(threeDigits, "urn:order", schemaFile_),
                 SchemaValidationError);
    EXPECT_TRUE(XmllintValidates(fourDigits));
    EXPECT_FALSE(XmllintValidates(threeDigits));
    // An edit made through sed must be seen on the next validation.
    ASSERT_TRUE(testing::RunProgram({"sed", "-i", "s/{4}/{3}/", escaped}).has_value());
    EXPECT_EQ(ValidateXmlWithSchema(threeDigits, "urn:order", schemaFile_), "");
    EXPECT_TRUE(XmllintValidates(threeDigits));
    // The escaped name leads out of the folder: refused, though the unescaped one is inside.
    std::filesystem::remove(escaped);
    std::filesystem::create_symlink(outside, escaped);
    TvlxSchemaValidator validator;
    validator.SetSchemaFolder(schemaFolder_);
    EXPECT_THROW(validator.AddSchema("urn:order", schemaFile_), XmlLibraryError);
}

// ---- the published schema packages ----------------------------------------------------------

std::string PublishedSchema(const char* version, const char* file) {
    // ShippedSchemasFolder ends with a separator, so the version folder is appended directly.
    return ShippedSchemasFolder() + version + "/" + file;
}

TEST(PublishedSchemasTest, ThePortraitSampleIsValidAndABrokenCopyListsEveryFault) {
    const std::string schema = PublishedSchema("vm40", "procNFe_v2.00.xsd");
    const std::string samples = SharedSamplesFolder();
    // The sample invoices live outside this tree and may be absent.
    if (samples.empty()) GTEST_SKIP() << "the sample invoices (../shared/samples) are absent";
    const std::string sample = ReadFile(samples + "nfe200-portrait.xml");
    EXPECT_EQ(ValidateXmlWithSchema(sample, std::string(kNFeNamespace), schema), "");
    const std::string root =
        "<nfeProc versao=\"2.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"";
    ASSERT_TRUE(sample.starts_with(root));
    // The xsi attributes go right after the root's opening attributes, and the rest of the sample
    // follows unchanged.
    const std::string hinted =
        root + " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:schemaLocation=\"" +
        std::string(kNFeNamespace) + " procNFe_v2.00.xsd\"" + sample.substr(root.size());
    EXPECT_EQ(ValidateXmlInSchemaFolder(hinted, ShippedSchemasFolder() + "vm40"), "");

    std::string broken = sample;
    // Each pair breaks one field, so at least three reasons come back and the first concerns cUF.
    for (const auto& [from, to] :
         {std::pair{"<cUF>43</cUF>", "<cUF>4X</cUF>"}, std::pair{"<mod>55</mod>", "<mod>56</mod>"},
          std::pair{"<CFOP>5929</CFOP>", "<CFOP>0000</CFOP>"}}) {
        const std::size_t at = broken.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        broken.replace(at, std::string(from).size(), to);
    }
    try {
        ValidateXmlWithSchema(broken, std::string(kNFeNamespace), schema);
        FAIL() << "the broken copy validated";
    } catch (const SchemaValidationError& failure) {
        ASSERT_GE(failure.Errors().size(), 3u);
        EXPECT_NE(failure.Errors()[0].find("cUF"), std::string::npos) << failure.Errors()[0];
        EXPECT_NE(failure.Message().find(failure.Errors()[0]), std::string::npos);
    }
}

TEST(PublishedSchemasTest, NotesOfTheFixtureKitAreValidInTheirVersion) {
    struct Case {
        const char* name;
        NFeFixtureOptions options;
    };
    std::vector<Case> cases;
    // For each layout version there are three variants: plain, rich and without protocol or
    // optional groups. The root file depends on withProtocol, and the folder is vm40 for V200,
    // else vm30.
    for (const NFeLayoutVersion version : {NFeLayoutVersion::V110, NFeLayoutVersion::V200}) {
        NFeFixtureOptions options;
        options.version = version;
        cases.push_back({"plain", options});
        NFeFixtureOptions rich = options;
        rich.accentedTexts = true;
        rich.longTexts = true;
        rich.itemCount = 41;
        rich.tpImp = "2";
        rich.tpEmis = "3";
        rich.tpAmb = "1";
        rich.attributeOrder = testing::NFeAttributeOrder::VersaoFirst;
        cases.push_back({"accented, long, 41 items, contingency", rich});
        NFeFixtureOptions bare = options;
        bare.withProtocol = false;
        bare.omittedGroups = {"cobr", "infAdic", "xFant"};
        cases.push_back({"NFe alone without optional groups", bare});
    }
    for (const Case& c : cases) {
        const bool v200 = c.options.version == NFeLayoutVersion::V200;
        const std::string file = std::string(c.options.withProtocol ? "procNFe" : "nfe") +
                                 (v200 ? "_v2.00.xsd" : "_v1.10.xsd");
        const std::string schema = PublishedSchema(v200 ? "vm40" : "vm30", file.c_str());
        try {
            EXPECT_EQ(ValidateXmlWithSchema(MakeSignedNFe(c.options).xml,
                                            std::string(kNFeNamespace), schema),
                      "");
        } catch (const SchemaValidationError& failure) {
            ADD_FAILURE() << c.name << " (" << file << "): " << failure.Message();
        }
    }
}

// A compiled package takes a few megabytes; folders used once each are let go.
TEST(PublishedSchemasTest, SchemaFoldersUsedOnceAreLetGo) {
    const std::string package = ShippedSchemasFolder() + "vm40";
    const std::string note = "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"/>";
    const auto validate = [&note](const std::string& folder) {
        EXPECT_THROW(
            ValidateXmlWithSchema(note, std::string(kNFeNamespace), folder + "/nfe_v2.00.xsd"),
            SchemaValidationError);
    };
    // One validation first, so the baseline already includes a compiled package. An empty NFe root
    // always fails, but only after compiling.
    validate(package);
    const long residentBefore = testing::ResidentKilobytes();
    for (int used = 0; used < 40; ++used) {
        TemporaryFolder folder;
        std::filesystem::copy(package, folder.Path() + "vm40");
        validate(folder.Path() + "vm40");
    }
    // Forty copies must add under 40 × 1024 KB, about 1 MB each. The check is skipped when freed
    // memory is held back from the system.
    if (!testing::FreedMemoryIsQuarantined()) {
        EXPECT_LT(testing::ResidentKilobytes() - residentBefore, 40 * 1024);
    }
}

}  // namespace
}  // namespace trevolan
