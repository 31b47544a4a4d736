/* The seats' role may call the functions of vendrafn in the form the catalogue declares
   (functions.sql, functions_udr.sql): the server checks the EXECUTE privilege of external
   functions and routines alike. Run after 05_seats.sql and after every switch of the form. */
SET TERM ^ ;
EXECUTE BLOCK AS
  DECLARE FUNCTION_NAME VARCHAR(63);
BEGIN
  IF (EXISTS(SELECT 1 FROM RDB$ROLES WHERE RDB$ROLE_NAME = 'VENDRA_SEAT')) THEN
    FOR SELECT TRIM(RDB$FUNCTION_NAME) FROM RDB$FUNCTIONS
        WHERE (RDB$ENGINE_NAME = 'UDR' AND RDB$ENTRYPOINT STARTING WITH 'vendrafn.so!')
           OR (RDB$LEGACY_FLAG = 1 AND RDB$MODULE_NAME = 'vendrafn')
        INTO :FUNCTION_NAME DO
      EXECUTE STATEMENT 'GRANT EXECUTE ON FUNCTION "' || FUNCTION_NAME || '" TO ROLE VENDRA_SEAT';
END^
SET TERM ; ^
