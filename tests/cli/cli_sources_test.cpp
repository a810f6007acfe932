// tovimar-cli with scripts and server addresses as SOURCE.
#include "cli/cli_runner.h"

namespace {

TEST(CliSources, ScriptWithoutUseBuildsADatabaseNamedAfterItOrAsGiven) {
    QTemporaryDir dir;
    const QString script = WriteFile(dir, QStringLiteral("mini.sql"),
                                 "CREATE TABLE dbo.T (ID int NOT NULL PRIMARY KEY, Name varchar(10) NULL)\r\nGO\r\n"
                                 "CREATE VIEW dbo.V AS SELECT ID FROM dbo.T\r\nGO\r\n");
    const CliResult plain = RunCli({QStringLiteral("info"), script});
    ASSERT_EQ(plain.ExitCode, 0) << plain.Err.toStdString();
    EXPECT_TRUE(plain.Out.contains(QStringLiteral("Tables\t1\nColumns\t2\n"))) << plain.Out.toStdString();
    EXPECT_TRUE(plain.Out.contains(QStringLiteral("Views\t1\n")));

    QTemporaryDir out;
    for (const auto& [source, header] : {std::pair{script, ";Database;mini;sqlsim;"},
                                         std::pair{script + QStringLiteral("#Other"), ";Database;Other;sqlsim;"}}) {
        const QString snapshot = out.filePath(QStringLiteral("out.schema"));
        const CliResult named = RunCli({QStringLiteral("snapshot"), source, QStringLiteral("-o"), snapshot});
        ASSERT_EQ(named.ExitCode, 0) << named.Err.toStdString();
        EXPECT_TRUE(ReadAll(snapshot).startsWith(header)) << header;
    }
}

TEST(CliSources, ScriptPicksTheLastUserDatabaseItUses) {
    QTemporaryDir dir;
    const QString script = WriteFile(dir, QStringLiteral("two.sql"),
                                 "CREATE DATABASE one\nGO\nCREATE DATABASE two\nGO\nUSE one\nGO\n"
                                 "CREATE TABLE A (x int)\nGO\nUSE [two]\nGO\nCREATE TABLE B (x int)\nCREATE TABLE C (x int)\n"
                                 "GO\nUSE master\nGO\n");
    const CliResult last = RunCli({QStringLiteral("info"), script});
    ASSERT_EQ(last.ExitCode, 0) << last.Err.toStdString();
    EXPECT_TRUE(last.Out.contains(QStringLiteral("Tables\t2\n"))) << last.Out.toStdString();
    const CliResult chosen = RunCli({QStringLiteral("info"), script + QStringLiteral("#one")});
    ASSERT_EQ(chosen.ExitCode, 0) << chosen.Err.toStdString();
    EXPECT_TRUE(chosen.Out.contains(QStringLiteral("Tables\t1\n")));
}

TEST(CliSources, ServerAddressNeverShowsThePassword) {
    // Nothing listens on port 1: the connection fails and the message names the server only.
    const CliResult r = RunCli({QStringLiteral("info"), QStringLiteral("sqlserver://sa:Pa%3Bss%40w0rd@127.0.0.1:1/pubs")});
    EXPECT_EQ(r.ExitCode, 2);
    EXPECT_TRUE(r.Err.contains(QStringLiteral("127.0.0.1,1\\pubs"))) << r.Err.toStdString();
    EXPECT_FALSE(r.Err.contains(QStringLiteral("Pa;ss@w0rd")));
    EXPECT_FALSE(r.Err.contains(QStringLiteral("Pa%3Bss")));
    EXPECT_EQ(r.Out, QString());

    // Echoed arguments show "***" in place of the password: a server DEST of verify, mistyped
    // schemes, a missing one.
    const QString source = QStringLiteral(TOVIMAR_SOURCE_DIR "/examples/source.sql");
    for (const char* address : {"sqlserver://sa:s3cr%40t@host/db", "sqlserve://sa:s3cr%40t@host/db",
                                "sqlserver:/sa:s3cr%40t@host/db", "sa:s3cr%40t@host/db"}) {
        const CliResult echoed = RunCli({QStringLiteral("verify"), source, QLatin1String(address)});
        EXPECT_EQ(echoed.ExitCode, 2) << address;
        EXPECT_FALSE(echoed.Err.contains(QStringLiteral("s3cr"))) << address << ": " << echoed.Err.toStdString();
        EXPECT_TRUE(echoed.Err.contains(QStringLiteral("sa:***@host/db"))) << address << ": " << echoed.Err.toStdString();
    }
}

}  // namespace
