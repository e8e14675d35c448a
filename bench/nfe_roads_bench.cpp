// The NF-e library's roads, one note per iteration, warm: a note of the public TXT layout
// converted to NF-e XML (1 and 990 items), a note signed (1 and 990 items) beside the RSA
// private-key operation alone, and a signed note checked against the published schema.
//
// Time is measured here; instructions too where the machine has hardware counters
// (--benchmark_perf_counters=INSTRUCTIONS). Elsewhere bench/callgrind_instructions.sh counts
// them per iteration with callgrind. page_faults is the minor page faults one iteration costs,
// averaged: memory that stays flat as notes go by keeps it near zero.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <string>

#include "bench_samples.h"
#include "fixtures/nfe_fixture.h"
#include "fixtures/test_support.h"
#include "foundation/xml/schema_validator.h"
#include "nfe/certificate_helpers.h"
#include "nfe/certificates/certificate_store.h"
#include "nfe/signing/xml_signer.h"
#include "nfemodel/converters/nfe_converter.h"
#include "nfemodel/rec_text_fixture.h"
#include "page_faults.h"

namespace trevolan {
namespace {

using testing::SharedTestCertificate;

// Each road's one iteration, kept out of line so that callgrind can count it alone; the warm-up
// before the timed loop calls the library directly, so it is not counted.
[[gnu::noinline]] std::string ConvertRecNote(TvlxNFeConverter& converter, const std::string& text) {
    return converter.ConvertToXml(text, "", TLayoutConvKind::lkTXTRec, TVersaoEsquema::pl_006j);
}

[[gnu::noinline]] void SignNote(TvlxXmlSigner& signer, std::string& xml) { signer.SignXML(xml); }

[[gnu::noinline]] std::size_t SignDigest(EVP_PKEY_CTX* context, const unsigned char* digest,
                                         unsigned char* signature, std::size_t capacity) {
    std::size_t length = capacity;
    if (EVP_PKEY_sign(context, signature, &length, digest, 20) != 1) return 0;
    return length;
}

[[gnu::noinline]] std::string ValidateNote(const std::string& xml, const std::string& schema) {
    return ValidateXmlWithSchema(xml, "http://www.portalfiscal.inf.br/nfe", schema);
}

void ConvertPublicTxtNote(benchmark::State& state) {
    const std::string text = testing::RecNote200(static_cast<int>(state.range(0)));
    TvlxNFeConverter converter;
    converter.SetDiretorioTemplates(TREVOLAN_DATA_DIR "/Templates/vm40/");
    // Warm: the dictionary is read once per process.
    converter.ConvertToXml(text, "", TLayoutConvKind::lkTXTRec, TVersaoEsquema::pl_006j);
    const PageFaultCounter faults;
    for (auto _ : state) benchmark::DoNotOptimize(ConvertRecNote(converter, text));
    faults.Report(state);
}

// A note of the fixture kit with its signature emptied, as the signing step receives it.
std::string UnsignedNote(int itemCount) {
    testing::NFeFixtureOptions options;
    options.itemCount = itemCount;
    options.withProtocol = false;
    return testing::EmptiedSignatureValues(testing::MakeSignedNFe(options).xml);
}

// One key object for the process, as the memory store hands the signer the same key each time
// (its first use prepares what later private-key operations reuse).
EVP_PKEY* TestKey() {
    static const EvpPkeyPtr key = testing::LoadKey(SharedTestCertificate().privateKeyPem);
    return key.get();
}

void SignNFe(benchmark::State& state) {
    // The throw-away certificate with its key in the process's memory store.
    const X509Ptr certificate = testing::LoadX509(SharedTestCertificate().certificatePem);
    OpenCertificateStore(kMemoryStore)->Add(certificate.get(), TestKey(), "");
    const std::string note = UnsignedNote(static_cast<int>(state.range(0)));
    TvlxXmlSigner signer;
    signer.SetCertificateData(SharedTestCertificate().certificateBase64);
    signer.SetRSAKey(CertificateThumbprint(certificate.get()));
    signer.SetProviderName("memoria");
    std::string xml = note;
    signer.SignXML(xml);  // warm: xmlsec is loaded and initialised once per process
    const PageFaultCounter faults;
    for (auto _ : state) {
        xml = note;
        SignNote(signer, xml);
    }
    faults.Report(state);
}

// The floor of signing: one RSA-2048 PKCS #1 v1.5 signature of a SHA-1 digest with the same key.
void RsaPrivateKeyOperation(benchmark::State& state) {
    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new(TestKey(), nullptr);
    EVP_PKEY_sign_init(context);
    EVP_PKEY_CTX_set_rsa_padding(context, RSA_PKCS1_PADDING);
    EVP_PKEY_CTX_set_signature_md(context, EVP_sha1());
    const unsigned char digest[20] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};
    unsigned char signature[512];
    std::size_t length = sizeof signature;
    EVP_PKEY_sign(context, signature, &length, digest, sizeof digest);  // warm
    for (auto _ : state)
        benchmark::DoNotOptimize(SignDigest(context, digest, signature, sizeof signature));
    EVP_PKEY_CTX_free(context);
}

void ValidateSignedNote(benchmark::State& state) {
    const std::string schema = testing::ShippedSchemasFolder() + "vm40/nfe_v2.00.xsd";
    testing::NFeFixtureOptions options;
    options.withProtocol = false;
    const std::string xml = testing::MakeSignedNFe(options).xml;
    // Warm: the schema set is compiled once per process.
    ValidateXmlWithSchema(xml, "http://www.portalfiscal.inf.br/nfe", schema);
    for (auto _ : state) benchmark::DoNotOptimize(ValidateNote(xml, schema));
}

BENCHMARK(ConvertPublicTxtNote)->Arg(1)->Arg(990)->Unit(benchmark::kMicrosecond);
BENCHMARK(SignNFe)->Arg(1)->Arg(990)->Unit(benchmark::kMicrosecond);
BENCHMARK(RsaPrivateKeyOperation)->Unit(benchmark::kMicrosecond);
BENCHMARK(ValidateSignedNote)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace trevolan
