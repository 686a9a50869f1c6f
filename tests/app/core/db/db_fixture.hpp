#pragma once

#include "core/db/connection.hpp"
#include "core/db/db.hpp"
#include "core/state/container.hpp"
#include "support/support.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QList>
#include <QStringList>

namespace quillon::test {

// Every value of every row of a query, as text; NULL as "NULL".
inline QList<QStringList> dump(const Connection& c, const QString& sql) {
    auto statement = c.prepare(sql);
    QList<QStringList> rows;
    while (statement.step()) {
        QStringList row;
        for (int i = 0; i < statement.columnCount(); ++i)
            row << (statement.isNull(i) ? QStringLiteral("NULL") : statement.text(i));
        rows << row;
    }
    return rows;
}

// A throw-away home with the database in its library folder.
class DbFixture : public ::testing::Test {
protected:
    QString directory() const { return m_home.file(QStringLiteral("library")); }
    QString path() const { return QDir(directory()).filePath(QStringLiteral("db.sqlite")); }
    Db& db() { return m_container.get<Db>(); }
    Container& container() { return m_container; }

    // The file as another program sees it, e.g. to lay down an old schema.
    Connection rawFile() const {
        QDir().mkpath(directory());
        return Connection::open(path());
    }

    // Runs a read on the app's connection and gives its value; fails the
    // test on an error.
    template <class T>
    T read(std::function<T(const Connection&)> work) {
        auto result = await(db().run<T>(std::move(work)));
        if (!result) ADD_FAILURE() << result.error().toString().toStdString();
        return result ? *result : T{};
    }

private:
    TempHome m_home;
    Container m_container;
};

}  // namespace quillon::test
