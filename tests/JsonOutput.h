#pragma once
#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <sstream>
#include <string>

namespace rv::test {

// The object --json prints: the one line of the output that is a JSON object, parsed.
inline QJsonObject JsonOf(const std::string& output)
{
    std::istringstream lines(output);
    QJsonObject found;
    for (std::string line; std::getline(lines, line);) {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
        if (error.error == QJsonParseError::NoError && doc.isObject())
            found = doc.object();
    }
    return found;
}

} // namespace rv::test
