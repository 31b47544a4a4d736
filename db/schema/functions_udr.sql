/* The functions of the vendrafn library as UDR routines, under the names and with the
   argument and result types of the external functions of functions.sql (whose CSTRING texts,
   like these VARCHARs, take the database's default character set). CREATE OR ALTER turns
   external functions of those names into routines in place, so what uses them stays valid.
   The server loads the module through its UDR plugin: vendrafn.so must lie in a folder of the
   plugin's path (plugins.conf, Config = UDR_config). */

CREATE OR ALTER FUNCTION DELETEALLSIGNS (TEXT VARCHAR(1024))
  RETURNS VARCHAR(1024)
  EXTERNAL NAME 'vendrafn.so!DeleteAllSigns' ENGINE UDR;

CREATE OR ALTER FUNCTION FORMATPHONE (PHONE VARCHAR(255))
  RETURNS VARCHAR(255)
  EXTERNAL NAME 'vendrafn.so!FormatPhone' ENGINE UDR;

CREATE OR ALTER FUNCTION SECONDSTOTIMESTRING (SECONDS INTEGER)
  RETURNS VARCHAR(32)
  EXTERNAL NAME 'vendrafn.so!SecondsToTimeString' ENGINE UDR;

CREATE OR ALTER FUNCTION TIMEHOURARRAY (T TIME)
  RETURNS VARCHAR(11)
  EXTERNAL NAME 'vendrafn.so!TimeHourArray' ENGINE UDR;

CREATE OR ALTER FUNCTION SUMMALOG (DURATION TIME, RATE DOUBLE PRECISION, SURCHARGE DOUBLE PRECISION,
                          MODE INTEGER, THRESHOLD INTEGER)
  RETURNS DOUBLE PRECISION
  EXTERNAL NAME 'vendrafn.so!SummaLog' ENGINE UDR;

CREATE OR ALTER FUNCTION TIMETOROUNDMINUTES (DURATION TIME, THRESHOLD INTEGER)
  RETURNS INTEGER
  EXTERNAL NAME 'vendrafn.so!TimeToRoundMinutes' ENGINE UDR;

CREATE OR ALTER FUNCTION TIMETOSECONDS (T TIME)
  RETURNS INTEGER
  EXTERNAL NAME 'vendrafn.so!TimeToSeconds' ENGINE UDR;

CREATE OR ALTER FUNCTION DATETOPERIODDATE (D DATE)
  RETURNS DATE
  EXTERNAL NAME 'vendrafn.so!DateToPeriodDate' ENGINE UDR;

/* Named apart from the built-in SIGN. */
CREATE OR ALTER FUNCTION NUMSIGN (X DOUBLE PRECISION)
  RETURNS INTEGER
  EXTERNAL NAME 'vendrafn.so!Sign' ENGINE UDR;
