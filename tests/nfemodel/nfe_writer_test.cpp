/*
 * Builds a one-item note through the shared header and item helpers, saves it, checks that the
 * batch holds exactly one note and prints that note.
 */
#include <gtest/gtest.h>

#include <string>

#include "dictionary_fixture.h"
#include "foundation/access_key.h"
#include "foundation/exceptions.h"
#include "note_builder.h"

namespace trevolan {
namespace {

using testing::AddMinimalItem;
using testing::Fill;
using testing::FillMinimalHeader;
using testing::LoadedDocument;

TEST(NFeWriterTest, WritesAMinimalNote) {
    auto document = LoadedDocument();
    document->Incluir();
    FillMinimalHeader(*document);
    AddMinimalItem(*document, "1", "P1");
    document->Salvar();
    ASSERT_EQ(document->GetLoteNFe().size(), 1u);
    std::cout << document->GetLoteNFe()[0] << "\n";
}

}  // namespace
}  // namespace trevolan
