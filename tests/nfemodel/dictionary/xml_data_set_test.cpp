/*
 * Tests TvlxXMLDataSet on a small dictionary written to a temporary folder. The fixture loads it
 * and opens a new document with Incluir, so P starts as a pending record. The tests write single
 * fields and whole records as XML and expand @p templates. They check required and allowed values
 * when a record is posted, how handles are numbered, and how details follow their master. They
 * also cover lookups by name and show that a failed dictionary load leaves the earlier dictionary
 * in place.
 */
#include <gtest/gtest.h>

#include <string>

#include "fixtures/test_support.h"
#include "foundation/exceptions/exceptions.h"
#include "nfemodel/dictionary/vlx_xml_data_set.h"

namespace trevolan {
namespace {

// Part P has no master; part D is its detail; part Xy can never be found (lower-case letter).
constexpr const char* kDictionary = R"(<?xml version="1.0" encoding="UTF-8"?>
<dicionario>
  <!-- comments and blank text between elements are not parts -->
  <P>
    <campos>
      <campo nome="handle" tamanho="10" visible="n"/>
      <campo nome="code_P02" tamanho="3" requerido="s" visible="s" tpnode="elemento"
             enum="1,2,3" display="Código" dica="Use 1, 2 ou 3"/>
      <campo nome="Id_P03" tamanho="20" visible="s" tpnode="atributo"/>
      <campo nome="name" tamanho="20" visible="s" tpnode="elemento"/>
      <campo nome="empty_P04" tamanho="5" visible="s" tpnode="elemento" tagvazia="s"/>
      <campo nome="hidden_P05" tamanho="5" visible="n" tpnode="elemento"/>
      <campo nome="upper_P06" tamanho="5" visible="S" tpnode="elemento"/>
      <campo nome="short_P07" tamanho="5" visible="s" tpnode="elemento"/>
    </campos>
    <vinculo/>
  </P>
  <D>
    <campos>
      <campo nome="handle" tamanho="10" visible="n"/>
      <campo nome="ref" tamanho="10" visible="n"/>
      <campo nome="val_D02" tamanho="5" visible="s" tpnode="elemento" enum="1, 2"
             display="Valor" dica="Um ou dois"/>
    </campos>
    <vinculo mastersource="P" masterfield="handle" keyfield="ref"/>
  </D>
  <Xy>
    <campos><campo nome="handle" tamanho="10" visible="n"/></campos>
    <vinculo/>
  </Xy>
</dicionario>
)";

class XmlDataSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        dictionary_.SetActiveMasterSource(true);
        dictionary_.SetXMLDicionario(folder_.Write("dic.xml", kDictionary));
        // Incluir opens the document, so P() is already in Insert state with handle 1 when each
        // test begins.
        dictionary_.Incluir();
    }

    // FindDataSet throws EvlxDataSetException for an unknown part, so these helpers depend on P
    // and D being in kDictionary.
    TXmlDataSet& P() { return dictionary_.FindDataSet("P"); }
    TXmlDataSet& D() { return dictionary_.FindDataSet("D"); }

    testing::TemporaryFolder folder_;
    TvlxXMLDataSet dictionary_;
};

TEST_F(XmlDataSetTest, WritesOneFieldAsXml) {
    struct Case {
        const char* field;
        const char* value;
        const char* expected;
    };
    // The tag is the field name up to its "_" (code_P02 writes <code>). "null" in any case writes
    // nothing. An empty value writes nothing unless tagvazia is "s". Accents are stripped and
    // markup characters escaped, while existing entities are kept. Attributes are written as
    // Id="...". Fields whose visible is not exactly "s" write nothing. Values are cut to tamanho
    // after the accents go: "ÁÉÍÓÚxyz" becomes "AEIOUxyz" and then "AEIOU".
    const Case cases[] = {
        {"code_P02", "2", "<code>2</code>"},
        {"name", "null", ""},
        {"empty_P04", "NuLL", ""},
        {"empty_P04", "", "<empty></empty>"},
        {"name", "", ""},
        {"name", "Ação Ótima", "<name>Acao Otima</name>"},
        {"name", "A&B <c>", "<name>A&amp;B &lt;c&gt;</name>"},
        {"name", "P&#D &amp; &#233;", "<name>P&amp;#D &amp; &#233;</name>"},
        {"Id_P03", "ab", "Id=\"ab\""},
        {"Id_P03", "", ""},
        {"Id_P03", "a\"b", "Id=\"a&quot;b\""},
        {"hidden_P05", "x", ""},
        {"upper_P06", "x", ""},
        {"short_P07", "ÁÉÍÓÚxyz", "<short>AEIOU</short>"},
    };
    for (const Case& c : cases) {
        TXmlField& field = dictionary_.Campo(c.field);
        field.SetValue(c.value);
        EXPECT_EQ(dictionary_.GerarXmlCampo(field), c.expected) << c.field << " " << c.value;
        // Cleared so a value set for one case does not carry over to a later case that uses the
        // same field.
        field.SetValue("");
    }
}

TEST_F(XmlDataSetTest, WritesRecordsAndExpandsTemplates) {
    // handle holds a value but is not visible, so it does not count toward the record.
    EXPECT_EQ(dictionary_.GerarXmlRegistro(P()), "") << "nothing visible holds a value";
    P().SetTagXML("w");
    dictionary_.Campo("empty_P04").SetValue("NULL");
    // The record counts as holding data because of NULL, yet the field itself writes nothing, so
    // only the empty wrapper is left.
    EXPECT_EQ(dictionary_.GerarXmlRegistro(P()), "<w></w>") << "NULL counts as a value here";
    EXPECT_FALSE(dictionary_.PossuiDados(P()) == false);

    dictionary_.Campo("code_P02").SetValue("2");
    // Field values are not expanded: "@p(name)" is written as it is, and the attribute text
    // follows code in field order.
    dictionary_.Campo("Id_P03").SetValue("@p(name)");
    EXPECT_EQ(dictionary_.GerarXmlRegistro(P()), "<w><code>2</code>Id=\"@p(name)\"</w>");

    struct Case {
        const char* text;
        const char* expected;
    };
    // @p(field) is matched ignoring case in both the marker and the name, and is replaced by that
    // field's XML; an empty name gives nothing. @p(*) writes the record the way GerarXmlRegistro
    // does. Parentheses outside a marker are dropped: "a(b)c) d" becomes "abc d".
    const Case cases[] = {
        {"<r>@p(CODE_P02)@P(name)</r>", "<r><code>2</code></r>"},
        {"<r @p(Id_P03)>", "<r Id=\"@p(name)\">"},
        {"<r>@p(*)</r>", "<r><w><code>2</code>Id=\"@p(name)\"</w></r>"},
        {"a(b)c) d", "abc d"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dictionary_.ExpandirTemplate(c.text), c.expected) << c.text;
    // An unknown field raises the field-not-found exception; an unknown marker letter such as @q
    // raises the general data set exception.
    EXPECT_THROW(dictionary_.ExpandirTemplate("@p(missing)"), EvlxDataSetFieldNotFoundException);
    EXPECT_THROW(dictionary_.ExpandirTemplate("@q(name)"), EvlxDataSetException);
}

TEST_F(XmlDataSetTest, ChecksMandatoryAndAllowedValuesWhenPosting) {
    struct Case {
        const char* value;
        const char* message;  // "" when the post succeeds
    };
    // A blank value and a value of spaces both fail the required check. A value outside enum gets
    // the invalid-content message. Both messages end with CRLF, "Dica: " and the field's dica.
    const Case cases[] = {
        {"", "O Campo [code_P02] referente a [Código] deve ser preenchido.\r\nDica: Use 1, 2 ou 3"},
        {"  ",
         "O Campo [code_P02] referente a [Código] deve ser preenchido.\r\nDica: Use 1, 2 ou 3"},
        {"4", "Conteúdo 4 é inválido para o campo code_P02 [Código].\r\nDica: Use 1, 2 ou 3"},
        {"2", ""},
    };
    for (const Case& c : cases) {
        dictionary_.Campo("code_P02").SetValue(c.value);
        if (*c.message == '\0') {
            EXPECT_NO_THROW(P().Post());
            continue;
        }
        try {
            P().Post();
            ADD_FAILURE() << "posted " << c.value;
        } catch (const EvlxDataSetException& error) {
            EXPECT_EQ(std::string(error.what()), c.message);
            // A failed Post does not end the insert, so the next case posts the same record again.
            EXPECT_EQ(P().State(), DatasetState::Insert) << "the record stays pending";
        }
    }

    // Allowed values are taken as written: "1, 2" allows " 2", not "2"; empty always passes.
    dictionary_.IncluirPart("D");
    for (const auto& [value, accepted] :
         {std::pair{" 2", true}, std::pair{"2", false}, std::pair{"", true}}) {
        dictionary_.Campo("val_D02").SetValue(value);
        if (accepted) {
            EXPECT_NO_THROW(D().Post()) << "'" << value << "'";
            // Append opens a fresh D record after each accepted post, so every value is posted on
            // its own record.
            D().Append();
        } else {
            EXPECT_THROW(D().Post(), EvlxDataSetException) << "'" << value << "'";
        }
    }
}

TEST_F(XmlDataSetTest, NumbersRecordsAndLinksDetailsToTheirMaster) {
    // Incluir gave the first master handle 1; the detail's ref copies it.
    EXPECT_EQ(P().FieldValue("handle"), "1");
    dictionary_.Campo("code_P02").SetValue("1");
    dictionary_.IncluirPart("D");
    EXPECT_EQ(D().FieldValue("ref"), "1") << "a detail takes its master's pending link value";
    dictionary_.Campo("val_D02").SetValue(" 2");
    dictionary_.IncluirPart("D");  // posts the first, starts a second
    dictionary_.IncluirPart("D");  // drops the untouched second
    dictionary_.SalvarPart("P");   // drops the untouched third

    dictionary_.IncluirPart("P");
    dictionary_.Campo("code_P02").SetValue("3");
    dictionary_.IncluirPart("D");
    dictionary_.Campo("val_D02").SetValue("1");
    dictionary_.SalvarPart("D");
    dictionary_.SalvarPart("P");

    EXPECT_EQ(P().RecordCount(), 2);
    // Moving the master narrows D to the details whose ref matches that master's handle, so each
    // master shows one detail.
    P().First();
    EXPECT_EQ(D().RecordCount(), 1);
    EXPECT_EQ(D().FieldValue("val_D02"), " 2");
    P().Next();
    EXPECT_EQ(D().RecordCount(), 1);
    EXPECT_EQ(D().FieldValue("val_D02"), "1");
    // D's own counter handed out 1 to 3 to the first master's posted record and its two dropped
    // records, so this detail gets 4.
    EXPECT_EQ(D().FieldValue("handle"), "4") << "the dropped records used numbers too";

    // Counters survive a new document and a new dictionary.
    dictionary_.Incluir();
    EXPECT_EQ(P().RecordCount(), 0);
    // P used handles 1 and 2, so the master of the new document is 3; after the dictionary is
    // loaded again it is 4.
    EXPECT_EQ(P().FieldValue("handle"), "3");
    dictionary_.SetXMLDicionario(folder_.Write("again.xml", kDictionary));
    dictionary_.Incluir();
    EXPECT_EQ(P().FieldValue("handle"), "4");
}

TEST_F(XmlDataSetTest, AbandoningADocumentChecksNothing) {
    // A pending master without its mandatory value and a pending detail with a wrong value.
    dictionary_.IncluirPart("D");
    dictionary_.Campo("val_D02").SetValue("9");
    // Incluir discards the pending records without posting them, so neither the missing code_P02
    // nor the value 9 raises an error.
    EXPECT_NO_THROW(dictionary_.Incluir());
    EXPECT_EQ(D().RecordCount(), 0);
    EXPECT_EQ(P().RecordCount(), 0);
}

TEST_F(XmlDataSetTest, FindsPartsAndFieldsByName) {
    // Parts are found ignoring case, and the error message shows the searched name in upper case.
    EXPECT_EQ(&dictionary_.FindDataSet("p"), &P());
    try {
        dictionary_.FindDataSet("Xy");
        ADD_FAILURE();
    } catch (const EvlxDataSetException& error) {
        EXPECT_STREQ(error.what(), "Parte XY não encontrada.");
    }
    // Fields are also found ignoring case; Name returns the dictionary's spelling.
    EXPECT_EQ(dictionary_.Campo("NAME").Name(), "name");
    try {
        dictionary_.Campo("nope");
        ADD_FAILURE();
    } catch (const EvlxDataSetFieldNotFoundException& error) {
        EXPECT_STREQ(error.what(), "Campo nope não encontrado");
    }
    // Each allowed value is followed by CRLF.
    EXPECT_EQ(dictionary_.Campo("code_P02").GetEnumText(), "1\r\n2\r\n3\r\n");
}

TEST(XmlDataSetLoadTest, FailsClearlyAndKeepsWhatWasLoaded) {
    testing::TemporaryFolder folder;
    TvlxXMLDataSet dictionary;
    const std::string good = folder.Write("good.xml", kDictionary);
    dictionary.SetXMLDicionario(good);

    const std::string missing = folder.Path() + "missing.xml";
    try {
        dictionary.SetXMLDicionario(missing);
        ADD_FAILURE();
    } catch (const EvlxDataSetFileNotFoundException& error) {
        // The message has two spaces after "Arquivo:".
        EXPECT_EQ(std::string(error.what()), "Arquivo:  " + missing + " não encontrado.");
    }

    const std::string broken = folder.Write("broken.xml", "<dic><P>");
    try {
        dictionary.SetXMLDicionario(broken);
        ADD_FAILURE();
    } catch (const EvlxDataSetLoadTemplateException& error) {
        EXPECT_EQ(std::string(error.what()), "Erro no arquivo " + broken + " .");
    }

    // Each text is well formed XML but breaks a rule of the loader. The cases are: a size that is
    // not a number, a zero size, a missing name, a name repeated in another case, no link element,
    // a name with a space, a part whose only field is not handle, and a master part that does not
    // exist.
    const char* faults[] = {
        R"(<d><A><c><f nome="handle" tamanho="x"/></c><l/></A></d>)",
        R"(<d><A><c><f nome="handle" tamanho="0"/></c><l/></A></d>)",
        R"(<d><A><c><f tamanho="3"/></c><l/></A></d>)",
        R"(<d><A><c><f nome="handle" tamanho="3"/><f nome="HANDLE" tamanho="3"/></c><l/></A></d>)",
        R"(<d><A><c><f nome="handle" tamanho="3"/></c></A></d>)",
        R"(<d><A><c><f nome="a b" tamanho="3"/></c><l/></A></d>)",
        R"(<d><A><c><f nome="x" tamanho="3"/></c><l/></A></d>)",
        R"(<d><A><c><f nome="handle" tamanho="3"/></c><l mastersource="Q" masterfield="handle" keyfield="handle"/></A></d>)",
    };
    for (const char* fault : faults) {
        EXPECT_THROW(dictionary.SetXMLDicionario(folder.Write("fault.xml", fault)),
                     EvlxDataSetLoadTemplateException)
            << fault;
    }
    // After every failed load the earlier file name and its three parts are still in use.
    EXPECT_EQ(dictionary.GetXMLDicionario(), good);
    EXPECT_EQ(dictionary.GetListDataSets().size(), 3u) << "a failed load keeps the parts";
}

}  // namespace
}  // namespace trevolan
