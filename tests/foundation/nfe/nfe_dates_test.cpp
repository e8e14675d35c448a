/*
 * Checks the two NF-e date routines: StrToDataNFe reads the leading yyyy-mm-dd of a text as a
 * calendar date, and FormataDataNFe rewrites such a text as dd/mm/yyyy. Failures are caught as
 * EvlxNFEConvertDateException and compared by message, which fixes the order in which each routine
 * checks day, month, year and the whole date. Each test points the program folder at a fresh
 * temporary folder, where a failure leaves a line in nfe_exception.log.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "fixtures/test_support.h"
#include "foundation/exceptions/exceptions.h"
#include "foundation/nfe/nfe_dates.h"
#include "platform/exception.h"

namespace trevolan {
namespace {

using namespace std::chrono;
using testing::ProgramFolderOverride;
using testing::ReadFile;
using testing::TemporaryFolder;

// The tests compare these messages exactly, so any change of wording in the routines breaks them.
constexpr const char* kDay = "Erro na conversão de datas: dia inválido";
constexpr const char* kMonth = "Erro na conversão de datas: mês inválido";
constexpr const char* kYear = "Erro na conversão de datas: ano inválido";
constexpr const char* kDate = "Erro na conversão de datas: data inválida";

// Members are built in declaration order, so the temporary folder exists before the program folder
// is pointed at it.
class NFeDatesTest : public ::testing::Test {
protected:
    TemporaryFolder folder_;
    ProgramFolderOverride programFolder_{folder_.Path()};
};

TEST_F(NFeDatesTest, StrToDataNFeReadsTheDateAtTheStartOfTheText) {
    // 2012 is a leap year, so 29 February is accepted; the third case shows that text after the
    // tenth character is ignored.
    EXPECT_EQ(StrToDataNFe("2011-12-05"), 2011y / December / 5);
    EXPECT_EQ(StrToDataNFe("2012-02-29"), 2012y / February / 29);
    EXPECT_EQ(StrToDataNFe("2011-12-05T10:20:30-03:00"), 2011y / December / 5);
}

TEST_F(NFeDatesTest, StrToDataNFeFailures) {
    struct Case {
        const char* text;
        const char* message;
    } const cases[] = {
        {"2011-2-5", kDay},  // the day is checked before anything else
        {"2011-12-5", kDay},   {"", kDay},
        {"2011-13-05", kDate}, {"2011-02-29", kDate},
        {"2011-04-31", kDate}, {"2011-00-10", kDate},
        {"2011-12-00", kDate}, {"0000-12-05", kDate},
        {"2011--5-05", kDate},  // "-5" converts to -5 and then is no month
    };
    // Every case must throw; reaching ADD_FAILURE means the text was accepted, and the streamed
    // text names the case.
    for (const auto& c : cases) {
        try {
            StrToDataNFe(c.text);
            ADD_FAILURE() << c.text;
        } catch (const EvlxNFEConvertDateException& failure) {
            EXPECT_EQ(failure.Message(), c.message) << c.text;
        }
    }
    // A non-digit in a numeric position raises the general EConvertError, not the NF-e date
    // exception.
    EXPECT_THROW(StrToDataNFe("2011-1a-05"), EConvertError);
    // Only the positions count, not the separators.
    EXPECT_EQ(StrToDataNFe("2011/12/05"), 2011y / December / 5);
}

TEST_F(NFeDatesTest, FormataDataNFe) {
    EXPECT_EQ(FormataDataNFe("2011-12-05"), "05/12/2011");
    // Spaces and tabs around the text are trimmed before the positions are read, and blank input
    // gives an empty result rather than a failure.
    EXPECT_EQ(FormataDataNFe("  2011-12-05 \t"), "05/12/2011");
    EXPECT_EQ(FormataDataNFe(""), "");
    EXPECT_EQ(FormataDataNFe("   "), "");
    // The date itself is not checked, and neither are the separators.
    EXPECT_EQ(FormataDataNFe("2011-02-31"), "31/02/2011");
    EXPECT_EQ(FormataDataNFe("2011/12/05"), "05/12/2011");
}

// Unlike StrToDataNFe, a text whose length is not ten fails with the whole-date message; otherwise
// the year, then the month, then the day is converted, and the first bad part picks the message,
// so "20a1-1a-0a", with all three bad, reports the year.
TEST_F(NFeDatesTest, FormataDataNFeFailuresComeInTheOrderYearMonthDay) {
    struct Case {
        const char* text;
        const char* message;
    } const cases[] = {
        {"2011-12-5", kDate},   {"2011-12-05T10:00", kDate}, {"20a1-1a-0a", kYear},
        {"2011-1a-0a", kMonth}, {"2011-12-0a", kDay},
    };
    for (const auto& c : cases) {
        try {
            FormataDataNFe(c.text);
            ADD_FAILURE() << c.text;
        } catch (const EvlxNFEConvertDateException& failure) {
            EXPECT_EQ(failure.Message(), c.message) << c.text;
        }
    }
}

// One failure must add exactly one line naming the bad day to the exception log in the program
// folder, neither none nor a duplicate.
TEST_F(NFeDatesTest, AFailureWritesOneLogLine) {
    EXPECT_THROW(FormataDataNFe("2011-12-0a"), EvlxNFEConvertDateException);
    const std::string log = ReadFile(folder_.Path() + "nfe_exception.log");
    std::size_t lines = 0;
    // Each search resumes one past the last hit, so every occurrence is counted once.
    for (std::size_t at = log.find(kDay); at != std::string::npos; at = log.find(kDay, at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u) << log;
}

}  // namespace
}  // namespace trevolan
