#pragma once
// The upload data module: the reports that are ready to go to the office (status 2 "Gereed" or 3 "Niet
// uitvoerbaar"), in the order of their ids, and for the report under the cursor its appointments,
// groups and answers, each in a memory table whose fields are the columns of the upload in order.
//
// Every row carries its upload code in the field "editstate", read from the table editstate: 1 for a
// report made on the device and for every detail row, 2 for a report that came from the office. A
// row whose code is not in editstate has a null code, and the upload refuses to send it. A duplicate
// row in editstate never repeats a report or a detail.
//
// The detail statements are prepared once per connection and run again for each report.
#include "core/platform/Database.h"
#include "core/sync/MemoryTable.h"

#include <cstdint>
#include <memory>
#include <optional>

class TdmSynchData {
public:
    TdmSynchData();
    ~TdmSynchData();
    TdmSynchData(const TdmSynchData&) = delete;
    TdmSynchData& operator=(const TdmSynchData&) = delete;

    platform::Connection* Connection() const { return fConnection; }
    // Binds the statements to the connection, which must outlive the module or be replaced first.
    void SetConnection(platform::Connection* Value);

    // Reads the ready reports and moves to the first one (which loads its details).
    void Load();
    bool Active() const { return m_active; }
    // Empties the report list and the detail tables; memSyncVisit is left as it is.
    void Close();

    // The report cursor; each move loads the details of the report it reaches.
    void First();
    void Next();
    bool Eof() const { return memVisitReports.eof(); }
    // The id of the report under the cursor; nothing past the end.
    std::optional<std::int64_t> CurrentReportId() const;
    // Reloads the three detail tables for the report under the cursor.
    void memSyncVisitAfterScroll();
    // Makes memSyncVisit a one-row copy of the report under the cursor.
    void CopyCurrentReport();

    MemoryTable memVisitReports;
    MemoryTable memAppointments;
    MemoryTable memDocumentGroups;
    MemoryTable memElements;
    MemoryTable memSyncVisit;

    // The fields of each table, in upload order.
    static std::vector<MemoryField> VisitReportFields();
    static std::vector<MemoryField> AppointmentFields();
    static std::vector<MemoryField> DocumentGroupFields();
    static std::vector<MemoryField> ElementFields();

private:
    struct Statements;
    platform::Connection* fConnection = nullptr;
    std::unique_ptr<Statements> m_statements;
    bool m_active = false;
};
