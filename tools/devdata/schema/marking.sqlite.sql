-- Development copy of the marking database (exam.mdb) as SQLite. Text widths are those of the
-- marking system and are enforced, so that a value too long is refused as the real file refuses it.
CREATE TABLE class (
    class TEXT CHECK (length(class) <= 3),
    name  TEXT CHECK (length(name) <= 20),
    dep   TEXT CHECK (length(dep) <= 2),
    yy    TEXT CHECK (length(yy) <= 1)
);
CREATE TABLE dep (
    class TEXT PRIMARY KEY CHECK (length(class) <= 4),
    name  TEXT CHECK (length(name) <= 30)
);
CREATE TABLE name (
    class  TEXT CHECK (length(class) <= 3),
    seat   TEXT CHECK (length(seat) <= 2),
    name   TEXT CHECK (length(name) <= 20),
    sid    TEXT CHECK (length(sid) <= 10),
    examno TEXT CHECK (length(examno) <= 5),
    gro    TEXT CHECK (length(gro) <= 2)
);
CREATE INDEX name_examno ON name (examno);
CREATE TABLE subject (
    class TEXT PRIMARY KEY CHECK (length(class) <= 6),
    name  TEXT CHECK (length(name) <= 30)
);
CREATE TABLE teacher (
    tchno  TEXT CHECK (length(tchno) <= 20),
    name   TEXT CHECK (length(name) <= 20),
    idno   TEXT CHECK (length(idno) <= 20),
    passwd TEXT CHECK (length(passwd) <= 30)
);
CREATE TABLE course (
    clsno  TEXT CHECK (length(clsno) <= 3),
    subjno TEXT CHECK (length(subjno) <= 6),
    tchno  TEXT CHECK (length(tchno) <= 20),
    ratio1 INTEGER DEFAULT 0,
    ratio2 INTEGER DEFAULT 0,
    ratio3 INTEGER DEFAULT 0,
    ratio4 INTEGER DEFAULT 0,
    ratio5 INTEGER DEFAULT 0,
    ratio6 INTEGER DEFAULT 0,
    PRIMARY KEY (clsno, subjno)
);
CREATE TABLE periodical1 (
    sid      TEXT CHECK (length(sid) <= 10),
    class    TEXT CHECK (length(class) <= 3),
    seat     TEXT CHECK (length(seat) <= 2),
    examno   TEXT CHECK (length(examno) <= 5),
    namec    TEXT CHECK (length(namec) <= 20),
    sub      TEXT CHECK (length(sub) <= 6),
    tchno    TEXT CHECK (length(tchno) <= 20),
    gro      TEXT CHECK (length(gro) <= 2),
    examsnot TEXT CHECK (length(examsnot) <= 1),
    score    REAL DEFAULT 0,
    score1   REAL DEFAULT 0,
    score2   REAL DEFAULT 0,
    spec     REAL DEFAULT 0,
    abs      INTEGER DEFAULT 0,
    upload   INTEGER DEFAULT 0
);
CREATE INDEX periodical1_examno_sub ON periodical1 (examno, sub);
CREATE INDEX periodical1_sid_sub ON periodical1 (sid, sub);
CREATE TABLE periodical2 (
    sid      TEXT CHECK (length(sid) <= 10),
    class    TEXT CHECK (length(class) <= 3),
    seat     TEXT CHECK (length(seat) <= 2),
    examno   TEXT CHECK (length(examno) <= 5),
    namec    TEXT CHECK (length(namec) <= 20),
    sub      TEXT CHECK (length(sub) <= 6),
    tchno    TEXT CHECK (length(tchno) <= 20),
    gro      TEXT CHECK (length(gro) <= 2),
    examsnot TEXT CHECK (length(examsnot) <= 1),
    score    REAL DEFAULT 0,
    score1   REAL DEFAULT 0,
    score2   REAL DEFAULT 0,
    spec     REAL DEFAULT 0,
    abs      INTEGER DEFAULT 0,
    upload   INTEGER DEFAULT 0
);
CREATE INDEX periodical2_examno_sub ON periodical2 (examno, sub);
CREATE INDEX periodical2_sid_sub ON periodical2 (sid, sub);
CREATE TABLE periodical3 (
    sid      TEXT CHECK (length(sid) <= 10),
    class    TEXT CHECK (length(class) <= 3),
    seat     TEXT CHECK (length(seat) <= 2),
    examno   TEXT CHECK (length(examno) <= 5),
    namec    TEXT CHECK (length(namec) <= 20),
    sub      TEXT CHECK (length(sub) <= 6),
    tchno    TEXT CHECK (length(tchno) <= 20),
    gro      TEXT CHECK (length(gro) <= 2),
    examsnot TEXT CHECK (length(examsnot) <= 1),
    score    REAL DEFAULT 0,
    score1   REAL DEFAULT 0,
    score2   REAL DEFAULT 0,
    spec     REAL DEFAULT 0,
    abs      INTEGER DEFAULT 0,
    upload   INTEGER DEFAULT 0
);
CREATE INDEX periodical3_examno_sub ON periodical3 (examno, sub);
CREATE INDEX periodical3_sid_sub ON periodical3 (sid, sub);
CREATE TABLE merge (
    examno  TEXT PRIMARY KEY CHECK (length(examno) <= 10),
    scorea1 REAL, scoreb1 REAL, scorec1 REAL, scored1 REAL, scoree1 REAL,
    scoref1 REAL, scoreg1 REAL, scoreh1 REAL, scorei1 REAL, scorej1 REAL,
    scorek1 REAL, scorel1 REAL, scorem1 REAL, scoren1 REAL, scoreo1 REAL,
    scorep1 REAL, scoreq1 REAL, scorer1 REAL, scores1 REAL, scoret1 REAL
);
