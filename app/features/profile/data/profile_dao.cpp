/*
 * Reads and writes profiles in one table and manages which of them is active. The watch methods
 * give the database a query to run again when that table changes, while the lookups by URL and
 * name run once. Insert, edit and delete each do their checks and writes inside a single
 * transaction, so a failure part-way leaves no half-made change. The small helpers take the open
 * connection, which lets the same lookup serve a plain read or a step of a transaction.
 */
#include "features/profile/data/profile_dao.hpp"

#include "core/db/connection.hpp"
#include "core/db/db_schema.hpp"
#include "core/db/type_converters.hpp"

#include <QRandomGenerator>
#include <QStringList>

namespace quillon {

namespace {

std::vector<ProfileEntry> readAll(Statement& statement) {
    std::vector<ProfileEntry> rows;
    while (statement.step()) rows.push_back(ProfileEntry::fromRow(statement));
    return rows;
}

// No row is a normal answer here, given as an empty optional and not as a failure.
std::optional<ProfileEntry> readFirst(Statement& statement) {
    if (!statement.step()) return std::nullopt;
    return ProfileEntry::fromRow(statement);
}

// SELECT <columns> FROM profile_entries <rest>
QString select(const QString& rest) {
    return QStringLiteral(R"(SELECT %1 FROM %2 %3)")
        .arg(ProfileEntry::selectColumns(), Connection::quoted(db_schema::profileEntries), rest);
}

// The column name is quoted into the text because SQL cannot bind an identifier, while the value
// is bound. Should several rows match, one of them is returned in no promised order.
std::optional<ProfileEntry> findBy(const Connection& c, const char* column, const QString& value) {
    auto statement = c.prepare(select(
        QStringLiteral(R"(WHERE %1 = ? LIMIT 1;)").arg(Connection::quoted(QLatin1String(column)))));
    statement.bind(1, value);
    return readFirst(statement);
}

// Rows already inactive are left alone: a write that changes nothing would
// still cost a journalled commit.
void deactivateOthers(const Connection& c, const QString& keptId = {}) {
    // With A active and B inactive, keeping B updates A alone. With only B active, keeping B
    // matches no row. The kept row itself is never activated here; that is left to the caller's
    // own write.
    c.execute(QStringLiteral(R"(UPDATE %1 SET "active" = 0 WHERE "active" != 0 AND "id" != ?;)")
                  .arg(Connection::quoted(db_schema::profileEntries)),
              {keptId});
}

bool activates(const ProfileEntriesCompanion& entry) {
    return entry.active.present() && entry.active.value();
}

}  // namespace

ProfileDataSource& profileDataSourceProvider(Container& container) {
    return container.get<ProfileDataSource>(
        QString(), [](Container& c) { return std::make_unique<ProfileDao>(c); });
}

ProfileDao::ProfileDao(Container& container) : ProfileDao(container, container.get<Db>()) {}

ProfileDao::ProfileDao(Container& container, Db& db) : ProfileDataSource(container), m_db(db) {}

// Active profiles come first, then usable ones, then the order of the last update. With a total of
// 1000, 900 used gives 0 and counts as usable, while 1000 used gives 1 and does not. An expiry
// equal to the current time already counts as expired.
Stream<std::vector<ProfileEntry>> ProfileDao::watchAll(ProfilesSort, SortMode sortMode) {
    // The usability term: within the traffic allowance (integer division;
    // NULL when a count is missing or the total is 0) and not expired.
    const QString sql = select(
        QStringLiteral(
            R"(ORDER BY "active" DESC, )"
            R"((((("download" + "upload") / "total") IS NULL OR (("download" + "upload") / "total") < 1) )"
            R"(AND (("expire" <= ?1) IS NULL OR ("expire" <= ?1) = 0)) DESC, )"
            R"("last_update" %1;)")
            .arg(QLatin1String(orderMap(sortMode))));
    const QString now = DateTimeTypeConverter::toSql(DateTime::now());
    return m_db.watch<std::vector<ProfileEntry>>({db_schema::profileEntries},
                                                 [sql, now](const Connection& c) {
                                                     auto statement = c.prepare(sql);
                                                     // The query names ?1 in two places, so one bind
                                                     // fills both.
                                                     statement.bind(1, now);
                                                     return readAll(statement);
                                                 });
}

Stream<std::optional<ProfileEntry>> ProfileDao::watchActiveProfile() {
    const auto rows = m_db.watch<std::optional<ProfileEntry>>(
        {db_schema::profileEntries}, [](const Connection& c) {
            auto statement = c.prepare(select(QStringLiteral(R"(WHERE "active" = ? LIMIT 1;)")));
            statement.bind(1, BoolTypeConverter::toSql(true));
            return readFirst(statement);
        });
    // Each listener sees a value only when it differs from its previous one.
    return Stream<std::optional<ProfileEntry>>(
        [rows](StreamSink<std::optional<ProfileEntry>> sink) {
            // The outer optional tells whether anything has been delivered yet, the inner one
            // whether a profile is active. A plain optional would confuse the two and swallow a
            // first answer of no active profile. It is created inside the listen function, so
            // listeners do not share it.
            auto last = std::make_shared<std::optional<std::optional<ProfileEntry>>>();
            return rows.listen({[last, data = sink.data](const std::optional<ProfileEntry>& row) {
                                    // The table also changes when inactive profiles are written;
                                    // such a change gives an equal row and stops here.
                                    if (*last && **last == row) return;
                                    *last = row;
                                    if (data) data(row);
                                },
                                sink.error, sink.done});
        });
}

Fallible<std::optional<ProfileEntry>> ProfileDao::getByUrl(QString url) {
    return m_db.run<std::optional<ProfileEntry>>(
        [url = std::move(url)](const Connection& c) { return findBy(c, "url", url); });
}

Fallible<std::optional<ProfileEntry>> ProfileDao::getByName(QString name) {
    return m_db.run<std::optional<ProfileEntry>>(
        [name = std::move(name)](const Connection& c) { return findBy(c, "name", name); });
}

Fallible<void> ProfileDao::insert(ProfileEntriesCompanion entry) {
    return m_db.transaction<void>([entry = std::move(entry)](const Connection& c) {
        entry.validate(true);
        entry.columnValues();  // a value without a stored form fails before anything is written
        if (activates(entry)) deactivateOthers(c);
        QString name = entry.name.value();
        // A taken name gets a random digit from 0 to 8 and is looked up again. The digits pile up:
        // Home may become Home3, and if that is taken too, Home35. Searching inside the inserting
        // transaction keeps the check and the write together.
        while (findBy(c, "name", name))
            name += QString::number(QRandomGenerator::global()->bounded(9));
        // The column values are taken again because the name may have changed since the first
        // call.
        const auto values = entry.withName(name).columnValues();
        QStringList columns, marks;
        for (const auto& [column, value] : values) {
            columns << Connection::quoted(column);
            marks << QStringLiteral("?");
        }
        auto statement = c.prepare(QStringLiteral(R"(INSERT INTO %1 (%2) VALUES (%3);)")
                                       .arg(Connection::quoted(db_schema::profileEntries),
                                            columns.join(QStringLiteral(", ")),
                                            marks.join(QStringLiteral(", "))));
        // SQL parameters count from 1 and the vector from 0. Columns, marks and values all follow
        // the order of this one vector.
        for (int i = 0; i < int(values.size()); ++i) statement.bind(i + 1, values[i].second);
        statement.run();
    });
}

// Updates only the columns the entry carries. An unknown id is not a failure: the transaction
// yields false, which is logged, and the caller still gets success.
FallibleFlow<void> ProfileDao::edit(QString id, ProfileEntriesCompanion entry) {
    // The id is copied into the work, not moved, because the log message after the transaction
    // needs it.
    std::function<bool(const Connection&)> work = [id,
                                                   entry = std::move(entry)](const Connection& c) {
        entry.validate(false);
        const auto values = entry.columnValues();
        // This check comes before any write, so editing a deleted profile cannot deactivate the
        // remaining ones.
        if (!findBy(c, "id", id)) return false;
        if (activates(entry)) deactivateOthers(c, id);
        // Without values the SET list would be empty and the statement invalid.
        if (values.empty()) return true;
        // A row that already holds every value is not written, so setting
        // the active profile again commits nothing to disk.
        QStringList assignments, same;
        // The comparison uses IS because it treats NULL as an ordinary value. If the stored value
        // is NULL and the new one is 5, an equals sign would yield NULL, NOT would keep it NULL,
        // and the needed write would be skipped.
        for (const auto& [column, value] : values) {
            assignments << Connection::quoted(column) + QStringLiteral(" = ?");
            same << Connection::quoted(column) + QStringLiteral(" IS ?");
        }
        auto statement = c.prepare(
            QStringLiteral(R"(UPDATE %1 SET %2 WHERE "id" = ? AND NOT (%3);)")
                .arg(Connection::quoted(db_schema::profileEntries),
                     assignments.join(QStringLiteral(", ")), same.join(QStringLiteral(" AND "))));
        // Each value is bound twice, around the id. For two columns, parameters 1 and 2 are the
        // assignments, 3 is the id, and 4 and 5 are the comparison.
        int index = 1;
        for (const auto& [column, value] : values) statement.bind(index++, value);
        statement.bind(index++, id);
        for (const auto& [column, value] : values) statement.bind(index++, value);
        statement.run();
        return true;
    };
    auto task = m_db.transaction<bool>(std::move(work));
    auto found = co_await std::move(task);
    if (!found) co_return fail(found.error());
    if (!*found) logger().info(QStringLiteral("profile with id : [%1] deleted").arg(id));
    co_return Result<void>();
}

// The flag is the caller's statement that the deleted profile was the active one. When it is
// false, no successor is looked for.
Fallible<void> ProfileDao::deleteById(QString id, bool active) {
    return m_db.transaction<void>([id = std::move(id), active](const Connection& c) {
        const QString table = Connection::quoted(db_schema::profileEntries);
        c.execute(QStringLiteral(R"(DELETE FROM %1 WHERE "id" = ?;)").arg(table), {id});
        if (!active) return;
        // Another profile may have become active since the caller looked;
        // then it stays the only one.
        auto stillActive =
            c.prepare(QStringLiteral(R"(SELECT 1 FROM %1 WHERE "active" = 1 LIMIT 1;)").arg(table));
        if (stillActive.step()) return;
        auto rest = c.prepare(QStringLiteral(R"(SELECT "id" FROM %1 WHERE "id" != ?;)").arg(table));
        rest.bind(1, id);
        // When the last profile has been deleted there is no successor, and the table is left
        // empty.
        if (!rest.step()) return;
        // The query has no ORDER BY, so which remaining profile becomes active is not specified.
        const QString first = rest.text(0);
        c.execute(QStringLiteral(R"(UPDATE %1 SET "active" = 1 WHERE "id" = ?;)").arg(table),
                  {first});
    });
}

}  // namespace quillon
