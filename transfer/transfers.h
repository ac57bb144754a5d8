#pragma once
// The transfer procedures. Each runs from start to end, talks to the window only through `ui`,
// and tells its outcome in message boxes exactly as the user sees them.
namespace exam {

class Session;
class TransferUi;

// Master data
void importDepartments(Session &session, TransferUi &ui);
void importClasses(Session &session, TransferUi &ui);
void importStudents(Session &session, TransferUi &ui);
void importSubjects(Session &session, TransferUi &ui);
void importTeachers(Session &session, TransferUi &ui);
void importCourses(Session &session, TransferUi &ui);

// Exam data (the assessment is session.examNumber)
void importRosterFromSettings(Session &session, TransferUi &ui);
void exportScoresToSchool(Session &session, TransferUi &ui);
void exportScoresToFile(Session &session, TransferUi &ui);

} // namespace exam
