/*
 * Tests TaggedText, an index over a note's text that must give the same values as ExtraiValorTag's
 * plain search, and DanfeInput, which parses an input holding notes and cuts note and item texts
 * out of it. The TaggedText tests compare with ExtraiValorTag on hand-made edge cases and on the
 * fixture note, reading forwards and backwards. The DanfeInput tests put the fixture and extra NFe
 * elements under a root that declares a prefix, and require each cut text to equal the element's
 * own serialisation.
 */
#include "danfe/danfe_dados_input_p.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "danfe/danfe_dados_tags_p.h"
#include "danfe/danfe_values.h"
#include "danfe_test_support.h"
#include "foundation/xml/tag_value.h"

namespace trevolan::testing {
namespace {

// The index must read exactly what ExtraiValorTag reads, quirks included.
TEST(TaggedTextTest, ReadsWhatExtraiValorTagReads) {
    // Edge cases: an end before the start, attributes, a missing start or end tag, a doubled "<",
    // an empty element, a prefixed name, escaped text and an empty input; whatever ExtraiValorTag
    // returns for each is the expected answer.
    const std::string_view texts[] = {
        "<a>1</a><b>2</b><a>3</a>",
        "</a><a>late start</a>",
        "<a x=\"1\">attributes</a>",
        "no start tag</a>",
        "<a>no end tag",
        "<<a>double</a>",
        "<a/><a>after empty</a>",
        "<pr:a>prefixed</pr:a><a>plain</a>",
        "<a>ã&amp;</a>",
        "",
    };
    for (const std::string_view text : texts) {
        const TaggedText tags(text);
        // No text holds "c", so every text also checks the not-found result.
        for (const char* tag : {"a", "b", "pr:a", "c"}) {
            EXPECT_EQ(tags.Value(tag), ExtraiValorTag(tag, text)) << text << " / " << tag;
        }
    }
    const std::string note = AuthorisedNote();
    const TaggedText tags(note);
    for (const char* tag : {"ide", "tpEmis", "xNome", "CST", "vBC", "nProt", "Signature", "infNFe",
                            "NFe", "dup", "vol", "missing"}) {
        EXPECT_EQ(tags.Value(tag), ExtraiValorTag(tag, note)) << tag;
    }
    // Decoded unescapes the value, turning the fixture's escaped ampersand into "&".
    EXPECT_EQ(tags.Decoded("xNome"), "Calçados São João & Filhos Ltda");
    // StartOf and EndOf give the offsets of the start and end tags, and npos for a tag that is
    // absent.
    EXPECT_EQ(tags.StartOf("transp"), note.find("<transp>"));
    EXPECT_EQ(tags.EndOf("transp"), note.find("</transp>"));
    EXPECT_EQ(tags.StartOf("missing"), std::string_view::npos);
}

// The index grows only as far as each read needs: whatever the order of the reads, each one
// reads what a search of the whole text reads.
TEST(TaggedTextTest, ReadsInAnyOrderWhatExtraiValorTagReads) {
    const std::string note = AuthorisedNote();
    const std::vector<std::string_view> tags = {"tpEmis", "missing", "ide",    "nProt", "vBC",
                                                "xNome",  "CST",     "infNFe", "dup",   "vol"};
    // A fresh index per direction, so a read that grew the index for a later tag must still find
    // an earlier one.
    for (const bool reversed : {false, true}) {
        const TaggedText index(note);
        for (std::size_t at = 0; at < tags.size(); ++at) {
            const std::string_view tag = tags[reversed ? tags.size() - 1 - at : at];
            EXPECT_EQ(index.Value(tag), ExtraiValorTag(tag, note)) << tag;
            EXPECT_EQ(index.StartOf(tag), note.find("<" + std::string(tag) + ">")) << tag;
            EXPECT_EQ(index.EndOf(tag), note.find("</" + std::string(tag) + ">")) << tag;
        }
    }
    // An end before any start: the read goes on to find a later start.
    const TaggedText late("</a><b>1</b><a>2</a>");
    // "</a>" at offset 0 is the first end; the start found is "<a>" at offset 12, after
    // "</a><b>1</b>".
    EXPECT_EQ(late.EndOf("a"), 0u);
    EXPECT_EQ(late.Value("a"), ExtraiValorTag("a", "</a><b>1</b><a>2</a>"));
    EXPECT_EQ(late.StartOf("a"), 12u);
}

// Elements are written as a copy into a document of their own would write them.
TEST(DanfeInputTest, ElementTextEqualsTheStandaloneSerialisation) {
    // The root declares prefix p, so the second note's p:x element and p:flag attribute rely on a
    // declaration outside the note, and ElementText must still match Xml().
    const std::string input =
        "<root xmlns:p=\"urn:p\">" + RemoveXmlDeclarations(AuthorisedNote()) +
        "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe1\">"
        "<det nItem=\"1\"><p:x>prefix from above</p:x></det>"
        "<det nItem=\"2\" p:flag=\"1\">attribute from above</det></infNFe></NFe></root>";
    DanfeInput parsed(input);
    ASSERT_EQ(parsed.NoteCount(), 2);
    for (int index = 0; index < 2; ++index) {
        const XmlNode infNFe = parsed.Note(NoteKind::InfNFe, index);
        EXPECT_EQ(DanfeInput::ElementText(infNFe), infNFe.Xml());
        for (const XmlNode& det : DanfeInput::Items(infNFe)) {
            EXPECT_EQ(DanfeInput::ElementText(det), det.Xml());
        }
    }
    const XmlNode nfeProc = parsed.Note(NoteKind::NfeProc, 0);
    EXPECT_EQ(DanfeInput::ElementText(nfeProc), nfeProc.Xml());
    // The hand-made note has no nfeProc wrapper, so its NfeProc node is null and its tags text is
    // empty.
    EXPECT_TRUE(parsed.Note(NoteKind::NfeProc, 1).IsNull());
    EXPECT_EQ(parsed.NoteTags(NoteKind::NfeProc, 1).Text(), "");
    EXPECT_EQ(parsed.NoteTags(NoteKind::InfNFe, 0).Text(), parsed.Note(NoteKind::InfNFe, 0).Xml());
    EXPECT_EQ(DanfeInput::FirstInfNFeId(nfeProc),
              "NFe35110911222333000181550010000001231000001236");
    EXPECT_EQ(DanfeInput::FirstInfNFeId(parsed.Note(NoteKind::InfNFe, 1)), "NFe1");
    // A null node gives an empty Id.
    EXPECT_EQ(DanfeInput::FirstInfNFeId(XmlNode()), "");
}

// The note and item texts cut from the content's text equal the elements serialised one by one,
// whatever the namespaces, attributes, empty elements and escaped markup around them.
TEST(DanfeInputTest, NoteItemsAreCutAsTheirOwnSerialisation) {
    // Adds escaped markup in an attribute and in text, a det in another default namespace, an
    // empty det, and a third note whose Id attribute is prefixed.
    const std::string input =
        "<root xmlns:p=\"urn:p\">" + RemoveXmlDeclarations(AuthorisedNote()) +
        "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe1\"><ide/>"
        "<det nItem=\"1\"><p:x>prefix from above</p:x></det>"
        "<det nItem=\"2\" p:flag=\"1\">attribute from above</det>"
        "<det nItem=\"3\" note=\"a&gt;b/\"><prod><cProd>&lt;det&gt;</cProd><x/></prod></det>"
        "<det xmlns=\"urn:other\" nItem=\"9\">another namespace</det>"
        "<det nItem=\"4\"/></infNFe></NFe>"
        "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe p:Id=\"NFe2\">"
        "<det nItem=\"1\"><v>note with a prefixed attribute</v></det></infNFe></NFe></root>";
    DanfeInput parsed(input);
    ASSERT_EQ(parsed.NoteCount(), 3);
    for (int index = 0; index < 3; ++index) {
        for (const NoteKind kind : {NoteKind::InfNFe, NoteKind::NfeProc}) {
            // A note kind that is absent must give empty tags text, hence the check on the node
            // first.
            EXPECT_EQ(
                parsed.NoteTags(kind, index).Text(),
                parsed.Note(kind, index) ? DanfeInput::ElementText(parsed.Note(kind, index)) : "");
        }
        const std::vector<XmlNode> dets = DanfeInput::Items(parsed.Note(NoteKind::InfNFe, index));
        const std::vector<NoteItem> items = parsed.NoteItems(index);
        // The cut items must be the very det nodes Items returns, in the same order.
        ASSERT_EQ(items.size(), dets.size());
        for (std::size_t item = 0; item < items.size(); ++item) {
            EXPECT_EQ(items[item].det.Raw(), dets[item].Raw());
            EXPECT_EQ(items[item].text, DanfeInput::ElementText(dets[item])) << index << item;
        }
    }
    // Note 1 holds five det elements but four items: the det in the urn:other namespace is not
    // one.
    EXPECT_EQ(parsed.NoteItems(1).size(), 4u);
    // An index past the last note gives no items rather than failing.
    EXPECT_TRUE(parsed.NoteItems(3).empty());
}

}  // namespace
}  // namespace trevolan::testing
