#include "db/readtrace.h"

namespace exam {

thread_local ReadTrace *ReadTrace::s_current = nullptr;

ReadTrace::ReadTrace() : m_previous(s_current)
{
    s_current = this;
}

ReadTrace::~ReadTrace()
{
    s_current = m_previous;
}

} // namespace exam
