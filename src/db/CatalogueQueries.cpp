#include "db/CatalogueQueries.h"

#include "db/PreparedStatement.h"

#include <memory>

namespace rv {

std::vector<Row> CatalogueQueries::Rows(Connection& connection, const std::string& sql,
                                        const std::vector<Value>& params)
{
    std::unique_ptr<PreparedStatement>& statement = connection.catalogue_[sql];
    if (!statement)
        statement = std::make_unique<PreparedStatement>(connection);
    if (!statement->prepared()) // new, or unprepared when an earlier connection ended
        statement->prepare(connection.DefaultTransaction(), sql);
    return statement->fetchAll(connection.DefaultTransaction(), params);
}

} // namespace rv
