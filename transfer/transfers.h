#pragma once
// The transfer procedures. Each runs from start to end, talks to the window only through `ui`,
// and tells its outcome in message boxes exactly as the user sees them.
namespace exam {

class Session;
class TransferUi;

// Master data
void ImportDepartments(Session &session, TransferUi &ui);
void ImportClasses(Session &session, TransferUi &ui);
void ImportStudents(Session &session, TransferUi &ui);
void ImportSubjects(Session &session, TransferUi &ui);
void ImportTeachers(Session &session, TransferUi &ui);
void ImportCourses(Session &session, TransferUi &ui);

// Exam data (the assessment is session.ExamNo)
void ImportRosterFromSettings(Session &session, TransferUi &ui);
void ExportScoresToSchool(Session &session, TransferUi &ui);
void ExportScoresToFile(Session &session, TransferUi &ui);

} // namespace exam
