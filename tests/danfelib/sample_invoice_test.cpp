#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "danfe/danfe_dados_40.h"
#include "fixtures/sample_invoice.h"
#include "fixtures/test_support.h"
#include "foundation/signatures/signature_verifier.h"

namespace trevolan::testing {
namespace {

// The sample invoice in data/ is made by the fixture kit and then kept. With
// TREVOLAN_WRITE_SAMPLE set, this test writes it anew instead of checking it.
TEST(SampleInvoiceTest, TheShippedSampleIsASignedAuthorisedNoteWithItemsBillingAndTransport) {
    if (std::getenv("TREVOLAN_WRITE_SAMPLE") != nullptr) {
        std::ofstream(SampleInvoicePath(), std::ios::binary) << MakeSampleInvoice().xml;
    }
    const std::string xml = ReadFile(SampleInvoicePath());
    ASSERT_FALSE(xml.empty()) << "no sample at " << SampleInvoicePath();
    EXPECT_NO_THROW(VerificaAssinaturaXml(xml, "xmlns:na='http://www.w3.org/2000/09/xmldsig#'"));

    TvlxNFeDanfeDados40 reader;
    reader.SetXml(xml);
    reader.PopulaDataSet();
    EXPECT_EQ(reader.GetDataSource().RecordCount(), 1);
    EXPECT_EQ(reader.GetDataSourceItens().RecordCount(), 8);
    EXPECT_EQ(reader.GetDataSourceCobranca().RecordCount(), 1);
    EXPECT_NE(reader.GetDataSource().FieldValue("TraNome"), "");
    EXPECT_NE(reader.GetDataSource().FieldValue("nProt"), "");
}

}  // namespace
}  // namespace trevolan::testing
