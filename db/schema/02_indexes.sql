/* Indexes for the ways the program reads the catalogue. */

/* Product list: one group's products; the whole catalogue's first rows in code order;
   the jump to a product by "name starting with". */
CREATE INDEX IX_PRODUCTS_GROUP ON PRODUCTS (ID_GROUP);
CREATE INDEX IX_PRODUCTS_NAME ON PRODUCTS (NAME);

/* The whole catalogue's first rows in the order of any column with a title button: the
   first 40 rows are read along the column's index instead of sorting the catalogue.
   Older databases get them from the 3.0.8 block of upd.txt. */
CREATE INDEX IX_PRODUCTS_SHORTCODE ON PRODUCTS (SHORTCODE);
CREATE INDEX IX_PRODUCTS_FULLNAME ON PRODUCTS (FULLNAME);
CREATE INDEX IX_PRODUCTS_DESCRIPTION ON PRODUCTS (DESCRIPTION);
CREATE INDEX IX_PRODUCTS_RAZMER ON PRODUCTS (RAZMER);

/* The same lists in the order a Russian reader expects (Ё beside Е, capitals beside small
   letters): "order by p.<column> collate pxw_cyrl" reads along these.
   Older databases get them from the 3.0.11 block of upd.txt. */
CREATE INDEX IX_PRODUCTS_NAME_ORDER ON PRODUCTS COMPUTED BY (NAME COLLATE PXW_CYRL);
CREATE INDEX IX_PRODUCTS_SHORTCODE_ORDER ON PRODUCTS COMPUTED BY (SHORTCODE COLLATE PXW_CYRL);
CREATE INDEX IX_PRODUCTS_FULLNAME_ORDER ON PRODUCTS COMPUTED BY (FULLNAME COLLATE PXW_CYRL);
CREATE INDEX IX_PRODUCTS_DESCRIPTION_ORDER ON PRODUCTS
    COMPUTED BY (DESCRIPTION COLLATE PXW_CYRL);
CREATE INDEX IX_PRODUCTS_RAZMER_ORDER ON PRODUCTS COMPUTED BY (RAZMER COLLATE PXW_CYRL);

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
