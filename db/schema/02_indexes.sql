/* Indexes for the ways the program reads the catalogue. */

/* Product list: one group's products; the jump to a product by "name starting with";
   vendra-admin's summary of the first products in code order. */
CREATE INDEX IX_PRODUCTS_GROUP ON PRODUCTS (ID_GROUP);
CREATE INDEX IX_PRODUCTS_NAME ON PRODUCTS (NAME);

/* The whole catalogue's first rows in the order of any column with a title button, as a
   Russian reader expects it (Ё beside Е, capitals beside small letters): the first 40 rows
   of "order by p.<column> collate pxw_cyrl" are read along the column's index instead of
   sorting the catalogue. The engine reads an index one way only, so the second click on a
   title (descending) has an index of its own (named _DESC: with _ORDER_DESC two names would
   pass the engine's 31 characters). Older databases get the ascending ones from the
   3.0.11 block of upd.txt and the descending ones from the 3.0.14 block, which also drops
   the plain column indexes that 3.0.8 made for these lists. */
CREATE INDEX IX_PRODUCTS_NAME_ORDER ON PRODUCTS COMPUTED BY (NAME COLLATE PXW_CYRL);
CREATE INDEX IX_PRODUCTS_SHORTCODE_ORDER ON PRODUCTS COMPUTED BY (SHORTCODE COLLATE PXW_CYRL);
CREATE INDEX IX_PRODUCTS_FULLNAME_ORDER ON PRODUCTS COMPUTED BY (FULLNAME COLLATE PXW_CYRL);
CREATE INDEX IX_PRODUCTS_DESCRIPTION_ORDER ON PRODUCTS
    COMPUTED BY (DESCRIPTION COLLATE PXW_CYRL);
CREATE INDEX IX_PRODUCTS_RAZMER_ORDER ON PRODUCTS COMPUTED BY (RAZMER COLLATE PXW_CYRL);
CREATE DESCENDING INDEX IX_PRODUCTS_NAME_DESC ON PRODUCTS
    COMPUTED BY (NAME COLLATE PXW_CYRL);
CREATE DESCENDING INDEX IX_PRODUCTS_SHORTCODE_DESC ON PRODUCTS
    COMPUTED BY (SHORTCODE COLLATE PXW_CYRL);
CREATE DESCENDING INDEX IX_PRODUCTS_FULLNAME_DESC ON PRODUCTS
    COMPUTED BY (FULLNAME COLLATE PXW_CYRL);
CREATE DESCENDING INDEX IX_PRODUCTS_DESCRIPTION_DESC ON PRODUCTS
    COMPUTED BY (DESCRIPTION COLLATE PXW_CYRL);
CREATE DESCENDING INDEX IX_PRODUCTS_RAZMER_DESC ON PRODUCTS
    COMPUTED BY (RAZMER COLLATE PXW_CYRL);

/* The pack size orders as a number, both ways (older databases: the 3.0.17 block). The
   prices order by the full euro price, which depends on the program's price factors: the
   program makes those two indexes itself at its start (keepPriceOrderIndexes). */
CREATE INDEX IX_PRODUCTS_IN_PACK_ORDER ON PRODUCTS COMPUTED BY (IN_PACK);
CREATE DESCENDING INDEX IX_PRODUCTS_IN_PACK_DESC ON PRODUCTS COMPUTED BY (IN_PACK);

/* Type-ahead: "upper(<column>) starting with ?" uses these for the code, the
   manufacturer's code and the name, the columns a user searches by. The other text
   columns of the grid (description, size) are searched by a scan. */
CREATE INDEX IX_PRODUCTS_NAME_UPPER ON PRODUCTS COMPUTED BY (UPPER(NAME));
CREATE INDEX IX_PRODUCTS_SHORTCODE_UPPER ON PRODUCTS COMPUTED BY (UPPER(SHORTCODE));
CREATE INDEX IX_PRODUCTS_FULLNAME_UPPER ON PRODUCTS COMPUTED BY (UPPER(FULLNAME));

/* Analogs share one ID_ANALOG value. */
CREATE INDEX IX_PRODUCTS_ANALOG ON PRODUCTS (ID_ANALOG);

/* Special offers window: "where p.flag_action = 1". */
CREATE INDEX IX_PRODUCTS_FLAG_ACTION ON PRODUCTS (FLAG_ACTION);

/* Stock by product and kit parts by kit are served by the primary keys of PRODUCT_CARDS
   and PRODUCT_ANALOGS, which lead with ID_PRODUCT. */

/* The search's word index needs no index beyond its primary key: a term is found by its
   beginning, a stem is the beginning of its words, and the terms one letter away from a word
   (but for its first letter) start with its first letter. */
