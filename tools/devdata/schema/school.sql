-- Development copy of the school-administration database: the tables and columns the assistant
-- reads and writes. The same script serves SQLite and PostgreSQL.
CREATE TABLE basbas (schno VARCHAR(10), schname VARCHAR(40));
CREATE TABLE basnet (saccount VARCHAR(20), spasswd VARCHAR(20));
CREATE TABLE bascls (classid VARCHAR(10), classname VARCHAR(30), schno VARCHAR(10),
                     seyear VARCHAR(3), sesem VARCHAR(1));
CREATE TABLE z_ugroup (類組碼 VARCHAR(4), 類組名稱 VARCHAR(30));
CREATE TABLE z_dept (科別簡碼 VARCHAR(4), 科別中文名 VARCHAR(30));
CREATE TABLE student (stdno VARCHAR(10), year VARCHAR(2), name VARCHAR(40),
                      year11 VARCHAR(4), year12 VARCHAR(4), year21 VARCHAR(4), year22 VARCHAR(4),
                      year31 VARCHAR(4), year32 VARCHAR(4), schno VARCHAR(10), del VARCHAR(10));
CREATE TABLE subdat (subno VARCHAR(10), scname VARCHAR(30), schno VARCHAR(10));
CREATE TABLE aclidt (idno VARCHAR(20), account VARCHAR(20), passwd VARCHAR(20),
                     schno VARCHAR(10));
CREATE TABLE teabas (idno VARCHAR(20), name VARCHAR(20), tea_level VARCHAR(4));
CREATE TABLE chocls (mano VARCHAR(10), yearclass VARCHAR(10), schno VARCHAR(10),
                     seyear VARCHAR(3), sesem VARCHAR(1));
CREATE TABLE teasub (classid VARCHAR(10), sesem VARCHAR(1), subjid VARCHAR(10),
                     idno VARCHAR(20));
CREATE TABLE nieset (seyear VARCHAR(3), sesem VARCHAR(1), year VARCHAR(2), subno VARCHAR(10),
                     s1 VARCHAR(1), s2 VARCHAR(1), s3 VARCHAR(1));
CREATE TABLE per_niegen (stdno VARCHAR(10), subno VARCHAR(10), seyear VARCHAR(3),
                         sesem VARCHAR(1), s1grade NUMERIC(6,1), s2grade NUMERIC(6,1),
                         s3grade NUMERIC(6,1));
CREATE INDEX per_niegen_key ON per_niegen (seyear, sesem, subno, stdno);
CREATE INDEX student_schno ON student (schno);
-- The keys a school-administration database has on these tables.
CREATE INDEX teabas_idno ON teabas (idno);
CREATE INDEX teasub_key ON teasub (classid, sesem, subjid);
CREATE INDEX subdat_subno ON subdat (subno);
CREATE INDEX bascls_term ON bascls (schno, seyear, sesem);
CREATE INDEX chocls_term ON chocls (schno, seyear, sesem);
CREATE INDEX aclidt_schno ON aclidt (schno);
