#pragma once
// Click reports: every action the operation record logs goes to the suite maker's reporting
// library Tallyfin.dll (folder "Manager\" of the install folder) through its one send entry.
// Without the library or the entry only log lines are written.
#include <string>

namespace DataReport {

// Sends one text to a queue; the entry's result, 0 without the library or entry.
int Send(const std::wstring& queueName, const std::wstring& data);
// One report of the model, page and click of an application; false when it raised.
bool Report(const std::wstring& queueName, const std::wstring& app, const std::wstring& model,
            const std::wstring& page, const std::wstring& click);
// One click of the operator, reported to "tessel_server_click"; app empty: the host program.
bool Click(const std::wstring& module, const std::wstring& text, const std::wstring& info,
           const std::wstring& app = {});

}  // namespace DataReport

namespace DataReportUnit {
// Frees the library.
void Finalize();
}  // namespace DataReportUnit
