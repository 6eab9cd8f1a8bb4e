#include "server/cluster/engineconnection.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>

#include "northbound/server/cluster/privateengine.h"
#include "support/eventually.h"

namespace northbound {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using ::testing::HasSubstr;
using ::testing::Not;

template <class Failure>
std::string FailureOf(EngineConnection& connection, const std::string& statement)
{
    try {
        connection.Execute(statement);
    } catch (const Failure& e) {
        return e.what();
    }
    return "";
}

std::string FaultOfText(const std::string& text)
{
    try {
        CheckConnectionText(text);
    } catch (const std::invalid_argument& e) {
        return e.what();
    }
    return "";
}

TEST(ConnectionTextTest, TextAndAddressOfLibpqAreTaken)
{
    EXPECT_EQ(FaultOfText("host=/run/postgresql dbname=nbi user=nbi"), "");
    EXPECT_EQ(FaultOfText("host=a,b hostaddr=192.0.2.1,192.0.2.2 target_session_attrs=read-write"), "");
    EXPECT_EQ(FaultOfText("postgresql://nbi@db.example.org:5433/nbi?passfile=/etc/nbiutil/pgpass"), "");
    EXPECT_EQ(FaultOfText("service=nbi"), "");
}

TEST(ConnectionTextTest, PasswordIsRefusedAndNeverShown)
{
    for (const char* const pText :
         {"dbname=nbi password=needle", "postgresql://nbi:needle@db.example.org/nbi", "password needle",
          "password='needle"}) {
        EXPECT_NE(FaultOfText(pText), "") << pText;
        EXPECT_THAT(FaultOfText(pText), Not(HasSubstr("needle"))) << pText;
    }
    EXPECT_NE(FaultOfText("dbname=" + std::string(5000, 'x')), "") << "too long";
}

class EngineConnectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!HasEngine()) GTEST_SKIP() << NO_ENGINE;
        m_pEngine = &SharedEngine();
        EngineLimits patient;
        patient.m_Call = 30s;
        m_pConnection = std::make_unique<EngineConnection>(m_pEngine->Text(), patient);
    }

    EngineConnection HastyConnection() const
    {
        EngineLimits limits;
        limits.m_Call = 300ms;
        return EngineConnection(m_pEngine->Text(), limits);
    }

    std::string One(const std::string& statement, const Cells& parameters = {})
    {
        const Rows rows = m_pConnection->Execute(statement, parameters);
        return rows.size() == 1 ? rows[0].at(0).value_or("NULL") : std::to_string(rows.size()) + " rows";
    }

    PrivateEngine* m_pEngine = nullptr;
    std::unique_ptr<EngineConnection> m_pConnection;
};

TEST_F(EngineConnectionTest, StatementsHaveParametersAndAnswersHaveRows)
{
    EXPECT_EQ(One("SELECT $1::int + $2::int", {"40", "2"}), "42");
    EXPECT_EQ(One("SELECT $1::text", {std::nullopt}), "NULL");
    EXPECT_EQ(One("SELECT $1::text", {"采集 '; DROP"}), "采集 '; DROP");
    EXPECT_EQ(m_pConnection->Execute("SELECT generate_series(1, 1000)").size(), 1000u);
    EXPECT_TRUE(m_pConnection->Execute("SELECT 1 WHERE false").empty());
    m_pConnection->ExecuteScript(
        "CREATE SCHEMA nbi; CREATE TABLE nbi.one(a int); INSERT INTO nbi.one VALUES (7)");
    EXPECT_EQ(One("SELECT a FROM nbi.one"), "7");
}

TEST_F(EngineConnectionTest, RefusalTellsItsStateAndTheConnectionGoesOn)
{
    const std::string session = One("SELECT pg_backend_pid()");
    try {
        m_pConnection->Execute("SELECT * FROM public.nowhere");
        ADD_FAILURE() << "not refused";
    } catch (const EngineRefusal& e) {
        EXPECT_EQ(e.State(), "42P01");
        EXPECT_THAT(e.what(), HasSubstr("nowhere"));
    }
    EXPECT_EQ(One("SELECT pg_backend_pid()"), session);
}

TEST_F(EngineConnectionTest, RequestsAndAnswersHaveASize)
{
    EngineLimits limits;
    limits.m_Call = 30s;
    limits.m_nRequest = 1000;
    limits.m_nAnswer = 100000;
    EngineConnection narrow(m_pEngine->Text(), limits);
    EXPECT_NE(FailureOf<EngineRefusal>(narrow, "SELECT '" + std::string(1000, 'x') + "'"), "");
    EXPECT_NE(FailureOf<EngineRefusal>(narrow, "SELECT generate_series(1, 1000000)"), "");
    EXPECT_EQ(narrow.Execute("SELECT 1").size(), 1u) << "nothing of the answer before is left";
}

/// Whoever waits for a row that somebody holds gives up, and so does the engine's session.
TEST_F(EngineConnectionTest, StatementThatTakesTooLongIsEndedOnBothSides)
{
    EngineConnection hasty = HastyConnection();
    EXPECT_NE(FailureOf<EngineAway>(hasty, "SELECT pg_sleep(3600)"), "");
    EXPECT_TRUE(nbitest::Eventually([this] {
        return One("SELECT count(*) FROM pg_stat_activity WHERE query LIKE '%3600%' AND state = 'active' AND "
                   "pid <> pg_backend_pid()") == "0";
    }));
}

/// The engine is there and does not answer: neither an old connection nor a new one waits for it.
TEST_F(EngineConnectionTest, PausedEngineKeepsNoCallLongerThanItsLimit)
{
    EngineConnection usual(m_pEngine->Text());
    EngineConnection hasty = HastyConnection();
    EXPECT_TRUE(nbitest::Eventually([&] { return FailureOf<EngineAway>(hasty, "SELECT 1").empty(); }));
    m_pEngine->Pause();
    for (EngineConnection* const pConnection : {&usual, &hasty, &hasty}) {
        const Clock::time_point start = Clock::now();
        EXPECT_NE(FailureOf<EngineAway>(*pConnection, "SELECT 1"), "");
        EXPECT_LT(Clock::now() - start, 5s) << "a call that waits for the engine would never end";
    }
    m_pEngine->Resume();
    EXPECT_TRUE(nbitest::Eventually([&] { return FailureOf<EngineAway>(usual, "SELECT 1").empty(); }));
    EXPECT_TRUE(nbitest::Eventually([&] { return FailureOf<EngineAway>(hasty, "SELECT 1").empty(); }));
}

TEST_F(EngineConnectionTest, ConnectionThatBrokeIsReplacedWithinTheCall)
{
    const std::string session = One("SELECT pg_backend_pid()");
    EngineLimits patient;
    patient.m_Call = 30s;
    EngineConnection other(m_pEngine->Text(), patient);
    other.Execute("SELECT pg_terminate_backend($1::int, 60000)", {session});
    EXPECT_NE(One("SELECT pg_backend_pid()"), session);
}

TEST_F(EngineConnectionTest, CallsFailAtOnceWhileTheEngineIsDownAndWorkAgainAfterwards)
{
    EngineLimits limits;
    limits.m_Call = 30s;
    limits.m_FirstPause = limits.m_LongestPause = 1h;
    EngineConnection patient(m_pEngine->Text(), limits);
    EXPECT_EQ(patient.Execute("SELECT 1").size(), 1u);
    EXPECT_EQ(One("SELECT 1"), "1");
    m_pEngine->Kill();
    const std::string failure = FailureOf<EngineAway>(*m_pConnection, "SELECT 1");
    EXPECT_THAT(failure, HasSubstr(".s.PGSQL"));
    EXPECT_EQ(failure.find_first_of("\n\t"), std::string::npos) << "it goes into one line of a log";
    EXPECT_THAT(FailureOf<EngineAway>(patient, "SELECT 1"), HasSubstr(".s.PGSQL"));
    m_pEngine->Start();
    EXPECT_TRUE(
        nbitest::Eventually([&] { return FailureOf<EngineAway>(*m_pConnection, "SELECT 1").empty(); }));
    EXPECT_NE(FailureOf<EngineAway>(patient, "SELECT 1"), "") << "it was tried before its pause was over";
}

}  // namespace
}  // namespace northbound
