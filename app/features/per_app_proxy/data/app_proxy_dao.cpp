/*
 * Serves the stored proxy entries of one mode, limited to a given set of packages, as a live
 * stream. A non-empty set becomes one parameterised query that the database watches through the
 * entries table. An empty set gets a small hand-made stream instead. Callers reach the source
 * through the provider function, which registers it in the container under the base type.
 */
#include "features/per_app_proxy/data/app_proxy_dao.hpp"

#include "core/db/connection.hpp"
#include "core/db/db_schema.hpp"

#include <QStringList>
#include <QTimer>

namespace quillon {

AppProxyDataSource& appProxyDataSourceProvider(Container& container) {
    auto& source = container.get<AppProxyDataSource>(
        QString(), [](Container& c) { return std::make_unique<AppProxyDao>(c); });
    container.setAutoDispose(source);
    return source;
}

AppProxyDao::AppProxyDao(Container& container) : AppProxyDao(container, container.get<Db>()) {}

AppProxyDao::AppProxyDao(Container& container, Db& db) : AppProxyDataSource(container), m_db(db) {}

Stream<std::vector<AppProxyEntry>> AppProxyDao::watchFilterForDisplay(AppProxyMode mode,
                                                                      QSet<QString> pkgNames) {
    using Entries = std::vector<AppProxyEntry>;
    if (pkgNames.isEmpty()) {
        return Stream<Entries>([](StreamSink<Entries> sink) {
            // The timer callback and the subscription share this flag. Cancelling before the loop
            // runs the callback sets it to false, and nothing is delivered. It is tested again
            // before done, because the data callback may itself cancel.
            auto live = std::make_shared<bool>(true);
            // Delivered from the loop, like every other stream result.
            QTimer::singleShot(0, [live, sink] {
                if (*live && sink.data) sink.data({});
                if (*live && sink.done) sink.done();
            });
            return Subscription([live] { *live = false; });
        });
    }
    // The list fixes one order for the names, so placeholders and bound values stay equal in
    // number. Two packages give IN (?, ?).
    const QStringList names(pkgNames.begin(), pkgNames.end());
    QStringList marks;
    for (qsizetype i = 0; i < names.size(); ++i) marks << QStringLiteral("?");
    const QString sql =
        QStringLiteral(R"(SELECT %1 FROM %2 WHERE "mode" = ? AND "pkg_name" IN (%3);)")
            .arg(AppProxyEntry::selectColumns(), Connection::quoted(db_schema::appProxyEntries),
                 marks.join(QStringLiteral(", ")));
    const QString modeName = appProxyModeNames.name(mode);
    // The query captures its text and values by copy, since it runs again long after this method
    // has returned.
    return m_db.watch<Entries>({db_schema::appProxyEntries},
                               [sql, modeName, names](const Connection& c) {
                                   auto statement = c.prepare(sql);
                                   statement.bind(1, modeName);
                                   // Parameter 1 is the mode, so the names start at 2; two
                                   // packages take parameters 2 and 3.
                                   int index = 2;
                                   for (const auto& name : names) statement.bind(index++, name);
                                   Entries rows;
                                   while (statement.step())
                                       rows.push_back(AppProxyEntry::fromRow(statement));
                                   return rows;
                               });
}

}  // namespace quillon
