/* Catalogue database: domains and tables.
   The database is created with WIN1251 as its default character set and SQL dialect 3,
   so every text column below holds Windows-1251 text. */

CREATE DOMAIN D_FIXED AS NUMERIC(18,4);
CREATE DOMAIN D_FLAG AS SMALLINT DEFAULT 0 NOT NULL CHECK (VALUE IN (0, 1));

/* ID_PARENT is -1 for a top-level group. It carries no foreign key: a package may list a
   child before its parent, and the group path walk stops at a missing parent. */
CREATE TABLE GROUPS (
    ID_GROUP   INTEGER NOT NULL,
    ID_PARENT  INTEGER DEFAULT -1 NOT NULL,
    NAME       VARCHAR(50),
    DISCOUNT   D_FIXED DEFAULT 0 NOT NULL,
    CONSTRAINT PK_GROUPS PRIMARY KEY (ID_GROUP)
);

CREATE TABLE UNITS (
    ID_UNIT  INTEGER NOT NULL,
    NAME     VARCHAR(10),
    CONSTRAINT PK_UNITS PRIMARY KEY (ID_UNIT)
);

/* ID_GROUP and ID_UNIT carry no foreign keys on purpose: a catalogue package may bring a
   product before (or without) its group or unit, and a group or unit deleted by a later
   package must not take its products with it. The lists reach GROUPS and UNITS through
   outer joins, so such a product is still shown, with no unit name and no group discount.
   SEARCHS is derived from NAME, SHORTCODE, FULLNAME and DESCRIPTION by a trigger.
   The catalogue import keeps each product's history (older databases get these columns
   from the 3.0.9 block of upd.txt): PRICE_PREV is the stored price before the last change
   and RATE_PREV the exchange rate of that moment, DATE_PRICE_CHANGED the date of the
   package that changed it, DATE_APPEARED the date of the package that brought the product
   (NULL for products older than the history), DATE_WITHDRAWN the date of the first full
   catalogue package that no longer listed it (NULL while it is listed). */
CREATE TABLE PRODUCTS (
    ID_PRODUCT    INTEGER NOT NULL,
    NAME          VARCHAR(30) NOT NULL,
    SHORTCODE     VARCHAR(25),
    FULLNAME      VARCHAR(40),
    DESCRIPTION   VARCHAR(90),
    ID_GROUP      INTEGER,
    ID_UNIT       INTEGER,
    PRICE_RETAIL  D_FIXED DEFAULT 0 NOT NULL,
    WARNING       D_FLAG,
    ID_ANALOG     INTEGER,
    FLAG_ACTION   SMALLINT DEFAULT 0,
    IN_PACK       D_FIXED,
    RAZMER        VARCHAR(50),
    FLAG_PICTURE  D_FLAG,
    SEARCHS       VARCHAR(250),
    PRICE_PREV          D_FIXED,
    RATE_PREV           D_FIXED,
    DATE_PRICE_CHANGED  DATE,
    DATE_APPEARED       DATE,
    DATE_WITHDRAWN      DATE,
    CONSTRAINT PK_PRODUCTS PRIMARY KEY (ID_PRODUCT)
);

/* Kit composition: ID_PRODUCT is the kit, ID_PRODUCT2 one of its parts. The table is
   emptied before every catalogue import and refilled after the products, so it keeps no
   foreign keys; a part that is not in the catalogue is simply not listed. */
CREATE TABLE PRODUCT_ANALOGS (
    ID_PRODUCT   INTEGER NOT NULL,
    ID_PRODUCT2  INTEGER NOT NULL,
    CONSTRAINT PK_PRODUCT_ANALOGS PRIMARY KEY (ID_PRODUCT, ID_PRODUCT2)
);

CREATE TABLE STORES (
    ID_STORE  INTEGER NOT NULL,
    NAME      VARCHAR(30),
    CONSTRAINT PK_STORES PRIMARY KEY (ID_STORE)
);

/* Stock by store. The stock import creates a store before its first card, so ID_STORE
   references STORES. ID_PRODUCT does not reference PRODUCTS: a stock package may arrive
   before the catalogue package that brings the product, and its cards show up once the
   product does. The key leads with ID_PRODUCT, which is how the stock pane looks up. */
CREATE TABLE PRODUCT_CARDS (
    ID_STORE    INTEGER NOT NULL,
    ID_PRODUCT  INTEGER NOT NULL,
    REST        D_FIXED DEFAULT 0 NOT NULL,
    CONSTRAINT PK_PRODUCT_CARDS PRIMARY KEY (ID_PRODUCT, ID_STORE),
    CONSTRAINT FK_PRODUCT_CARDS_STORE FOREIGN KEY (ID_STORE) REFERENCES STORES (ID_STORE)
        ON UPDATE CASCADE ON DELETE CASCADE
);

/* The supplier; exactly one row. */
CREATE TABLE MAIN_INFO (
    ID_MAIN_INFO       INTEGER NOT NULL,
    NAME               VARCHAR(100),
    ADDRESS            VARCHAR(200),
    PHONE              VARCHAR(50),
    FAX                VARCHAR(50),
    BANK               VARCHAR(250),
    TAX_NUMBER         VARCHAR(30),
    TAX_NDS_NUMBER     VARCHAR(30),
    RATE               D_FIXED DEFAULT 0,
    PROGRAM_VERSION    VARCHAR(20),
    DATE_PRICE         DATE,
    DATE_CARD          DATE,
    FLAG_EXPORT_EXCEL  INTEGER DEFAULT 0,
    FLAG_SHOW_ALL_QTY  INTEGER DEFAULT 0,
    CONSTRAINT PK_MAIN_INFO PRIMARY KEY (ID_MAIN_INFO),
    CONSTRAINT CHK_MAIN_INFO_ONE_ROW CHECK (ID_MAIN_INFO = 1)
);

/* The customer's own company; exactly one row. */
CREATE TABLE CUSTOMER (
    ID_CUSTOMER     INTEGER NOT NULL,
    NAME            VARCHAR(100),
    ADDRESS         VARCHAR(200),
    PHONE           VARCHAR(50),
    FAX             VARCHAR(50),
    BANK            VARCHAR(250),
    TAX_NUMBER      VARCHAR(30),
    TAX_NDS_NUMBER  VARCHAR(30),
    CODE            VARCHAR(30),
    DISCOUNT        D_FIXED DEFAULT 0 NOT NULL,
    CONSTRAINT PK_CUSTOMER PRIMARY KEY (ID_CUSTOMER),
    CONSTRAINT CHK_CUSTOMER_ONE_ROW CHECK (ID_CUSTOMER = 1)
);

/* The customer's requests to the supplier. STATE: 0 a draft, 1 a draft waiting to be sent
   (the last sending failed), 2 sent, with the supplier's RECEIPT and DATE_SENT. SUM_REQUEST
   and SUM_EURO are the totals of the lines, written in the same transaction as the lines.
   SEAT is the user who made the request; a seat changes only its own (05_seats.sql).
   Older databases get the state columns, the lines and the sequence from the 3.0.10 block of
   upd.txt. */
CREATE TABLE REQUESTS (
    ID_REQUEST      INTEGER NOT NULL,
    NUMBER_REQUEST  VARCHAR(10),
    DATE_REQUEST    DATE,
    SUM_REQUEST     D_FIXED,
    NOTE            VARCHAR(150),
    RATE            D_FIXED,
    STATE           SMALLINT DEFAULT 0 NOT NULL,
    SUM_EURO        D_FIXED,
    RECEIPT         VARCHAR(30),
    DATE_SENT       TIMESTAMP,
    SEAT            VARCHAR(63) DEFAULT CURRENT_USER,
    CONSTRAINT PK_REQUESTS PRIMARY KEY (ID_REQUEST),
    CONSTRAINT CHK_REQUESTS_STATE CHECK (STATE IN (0, 1, 2))
);

CREATE SEQUENCE GEN_REQUESTS;

/* One product of a request, with the prices at the time it was added: PRICE in local
   currency, PRICE_EURO at the request's rate, DISCOUNT the percent that lowered them. NAME
   (the code) and FULLNAME keep what the product was called, for a product that the catalogue
   loses later; once the request is sent, they and UNIT (empty for a product without one)
   hold what was sent. No key to PRODUCTS: a catalogue package may remove a requested
   product. */
CREATE TABLE REQUEST_LINES (
    ID_REQUEST  INTEGER NOT NULL,
    ID_PRODUCT  INTEGER NOT NULL,
    LINE_NO     INTEGER NOT NULL,
    NAME        VARCHAR(30),
    FULLNAME    VARCHAR(40),
    QUANTITY    D_FIXED NOT NULL,
    PRICE       D_FIXED NOT NULL,
    PRICE_EURO  D_FIXED,
    DISCOUNT    D_FIXED DEFAULT 0 NOT NULL,
    UNIT        VARCHAR(10),
    CONSTRAINT PK_REQUEST_LINES PRIMARY KEY (ID_REQUEST, ID_PRODUCT),
    CONSTRAINT FK_REQUEST_LINES_REQUEST FOREIGN KEY (ID_REQUEST) REFERENCES REQUESTS (ID_REQUEST)
        ON DELETE CASCADE,
    CONSTRAINT CHK_REQUEST_LINES_QUANTITY CHECK (QUANTITY > 0)
);

/* Schema version; exactly one row, moved forward by the upgrade. */
CREATE TABLE UPDATER$PROGRAM_VERSION (
    VMAJOR  INTEGER NOT NULL,
    VMINOR  INTEGER NOT NULL,
    VBUILD  INTEGER NOT NULL
);

/* The catalogue's import lock: one row, updated by the transaction of an import in progress
   on an attachment of its own, so that a second seat's import waits for it or gives up
   before it writes anything. */
CREATE TABLE IMPORT_LOCK (
    ID_IMPORT_LOCK  INTEGER NOT NULL,
    STARTED         TIMESTAMP,
    CONSTRAINT PK_IMPORT_LOCK PRIMARY KEY (ID_IMPORT_LOCK),
    CONSTRAINT CHK_IMPORT_LOCK_ONE_ROW CHECK (ID_IMPORT_LOCK = 1)
);

/* Moved on by every import once it has committed: a seat that finds it moved since it read
   the catalogue reads the group tree and the supplier's row anew. */
CREATE SEQUENCE IMPORT_GENERATION;

/* The seats' users: they read the catalogue, import packages and change what the windows
   change, and nothing else (05_seats.sql). */
CREATE ROLE VENDRA_SEAT;

/* The word index of the search. SEARCH_TERMS holds each normalised term (upper case, Ё read
   as Е, without the separators / \ ( ) . , : ; - _ and blanks; in codes the Cyrillic letters
   that look like Latin ones read as those) with its Russian stem (NULL for a code, or for a
   stem too short to match on) and the products that carry it: PRODUCTS lists their
   ID_PRODUCT in ascending order, packed by the program (db/SearchIndex.cpp), in as many PARTs
   as they need. A trigger on PRODUCTS queues in SEARCH_QUEUE every product whose code,
   original code, name or description changed, once, with the texts the index holds for it
   (INDEXED 1) or none (INDEXED 0: a product new to the index), except while the index is
   empty; the program brings the index up to date from the queue (an empty one from all the
   products) in the import's transaction. */
CREATE TABLE SEARCH_TERMS (
    TERM      VARCHAR(40) NOT NULL,
    PART      SMALLINT DEFAULT 0 NOT NULL,
    STEM      VARCHAR(40),
    PRODUCTS  VARCHAR(250) NOT NULL,
    CONSTRAINT PK_SEARCH_TERMS PRIMARY KEY (TERM, PART)
);

CREATE TABLE SEARCH_QUEUE (
    ID_PRODUCT   INTEGER NOT NULL,
    INDEXED      D_FLAG,
    NAME         VARCHAR(30),
    SHORTCODE    VARCHAR(25),
    FULLNAME     VARCHAR(40),
    DESCRIPTION  VARCHAR(90),
    CONSTRAINT PK_SEARCH_QUEUE PRIMARY KEY (ID_PRODUCT)
);

/* What the search keeps to order a long list of hits without reading their rows: one row,
   PRODUCTS every product in the list's code order with a hash of its whole code and original
   code and the first words of its name, packed by the program (db/SearchOrder.cpp), which
   writes it anew with the word index in the import's transaction; GENERATION is a hash of
   PRODUCTS, so that a seat reads it again only after it changed. */
CREATE TABLE SEARCH_ORDER (
    GENERATION  BIGINT NOT NULL,
    PRODUCTS    BLOB SUB_TYPE 0
);

/* The products and the kit rows that the catalogue package being imported lists unchanged:
   the import leaves their rows as they are and notes them here, so that marking the products
   it did not list withdrawn, and removing the kit rows it did not list, pass them by. Each
   transaction sees only its own rows, gone at its end. */
CREATE GLOBAL TEMPORARY TABLE IMPORT_LISTED (
    ID_PRODUCT  INTEGER NOT NULL
) ON COMMIT DELETE ROWS;
CREATE INDEX IX_IMPORT_LISTED ON IMPORT_LISTED (ID_PRODUCT);
CREATE GLOBAL TEMPORARY TABLE IMPORT_LISTED_KITS (
    ID_PRODUCT   INTEGER NOT NULL,
    ID_PRODUCT2  INTEGER NOT NULL
) ON COMMIT DELETE ROWS;
CREATE INDEX IX_IMPORT_LISTED_KITS ON IMPORT_LISTED_KITS (ID_PRODUCT, ID_PRODUCT2);
