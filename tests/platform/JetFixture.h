#pragma once

namespace orv::dbtest {

// A small company database shaped like the package's: masters, balances, ledgers,
// outstanding bills, sales orders with schedules, GST codes, the request log.
// Dates are serial day numbers (45383 = 1 Apr 2024).
inline const char* kCompanyScript = R"(
CREATE TABLE Company (CompanyName TEXT COLLATE JETTEXT, StartDate DATETIME, LastDate DATETIME,
  BranchRequired YESNO, SEZUnit YESNO, StateCode INTEGER);
INSERT INTO Company VALUES ('Kestrel Traders', 45383, 45747, 1, 0, 7);

CREATE TABLE FaAccountGroupMaster (AccountGroupCode TEXT COLLATE JETTEXT, GroupType TEXT COLLATE JETTEXT,
  AccountHead INTEGER, NonAccountingGroup YESNO);
INSERT INTO FaAccountGroupMaster VALUES ('G1','SA',3,0), ('G2','PU',4,0), ('G3','SD',1,0), ('G4','CH',1,0);

CREATE TABLE FaAccountMaster (AccountCode TEXT COLLATE JETTEXT, AccountName TEXT COLLATE JETTEXT,
  ParentGroupCode TEXT COLLATE JETTEXT);
INSERT INTO FaAccountMaster VALUES ('A1','Sales Account','G1'), ('A2','Purchase Account','G2'),
  ('D1','Zeta Traders','G3'), ('D2','alpha stores','G3'), ('D3','Ølund Handel','G3'), ('C1','Cash','G4');

CREATE TABLE FaAccountAddressMaster (AccountCode TEXT COLLATE JETTEXT, Place TEXT COLLATE JETTEXT,
  PriceListCode TEXT COLLATE JETTEXT, DiscPercentage DOUBLE);
INSERT INTO FaAccountAddressMaster VALUES ('D1','Pune','PL1',2.5), ('D2',NULL,NULL,NULL);

CREATE TABLE FaAccountBalanceMaster (AccountCode TEXT COLLATE JETTEXT, BranchCode TEXT COLLATE JETTEXT,
  OpeningBalance CURRENCY, Month1Total CURRENCY, Month2Total CURRENCY);
INSERT INTO FaAccountBalanceMaster VALUES ('A1','B1',0,-1000,-500.25), ('A2','B1',0,400,100),
  ('A1','B2',0,-50,0), ('D1','B1',100,20,30);

CREATE TABLE FaAccountLedger (AccountCode TEXT COLLATE JETTEXT, BranchCode TEXT COLLATE JETTEXT,
  DocumentDate DATETIME, DocumentType TEXT COLLATE JETTEXT, DocumentClassCode TEXT COLLATE JETTEXT,
  Amount CURRENCY, Narration MEMO COLLATE JETTEXT);
INSERT INTO FaAccountLedger VALUES ('A1','B1',45413,'INV','01',-300,NULL), ('A1','B1',45422,'INV','01',-200.5,''),
  ('A2','B1',45422,'PUR','01',150,'x'), ('A1','B1',45483,'inv','01',-99,NULL),
  ('D1','B1',45422,'jov','07',75,NULL), ('C1','B1',45422,'REC','01',75,NULL);

CREATE TABLE FaAccountBranchRights (AccountCode TEXT COLLATE JETTEXT, BranchCode TEXT COLLATE JETTEXT);
INSERT INTO FaAccountBranchRights VALUES ('D1','B1'), ('D2','B2');

CREATE TABLE FaOSReg (AccountCode TEXT COLLATE JETTEXT, DocumentType TEXT COLLATE JETTEXT,
  DocumentNo TEXT COLLATE JETTEXT, DocumentDate DATETIME, BillDate DATETIME, CreditPeriod INTEGER,
  Amount CURRENCY, PendingAmount CURRENCY);
INSERT INTO FaOSReg VALUES ('D1','PUR','P1',45413,45412,10,500,500), ('D1','INV','I1',45413,0,5,300,100),
  ('D1','SNT','S1',45422,0,20,50,50);

CREATE TABLE FaItemMaster (ItemCode TEXT COLLATE JETTEXT, ItemName TEXT COLLATE JETTEXT, ConversionFactor DOUBLE);
INSERT INTO FaItemMaster VALUES ('I1','Bolt',1), ('I2','Nut',12);

CREATE TABLE FaSalesOrderRegister (DocumentNo TEXT COLLATE JETTEXT, AccountCode TEXT COLLATE JETTEXT,
  DocumentDate DATETIME);
INSERT INTO FaSalesOrderRegister VALUES ('O1','D1',45422), ('O2','D2',45432);

CREATE TABLE FaSalesOrderProducts (DocumentNo TEXT COLLATE JETTEXT, ItemCode TEXT COLLATE JETTEXT,
  ItemSno INTEGER, Quantity DOUBLE, Rate CURRENCY, Per DOUBLE, Cancelled YESNO);
INSERT INTO FaSalesOrderProducts VALUES ('O1','I1',1,10,2.5,1,0), ('O1','I2',2,3,7,1,1), ('O2','I1',1,4,2.5,1,0);

CREATE TABLE FaSalesOrderSchedule (DocumentNo TEXT COLLATE JETTEXT, ItemCode TEXT COLLATE JETTEXT,
  ItemSno INTEGER, DeliveryDate DATETIME, Quantity DOUBLE);
INSERT INTO FaSalesOrderSchedule VALUES ('O1','I1',1,45437,6), ('O1','I1',1,45448,4), ('O9','I9',1,45448,1);

CREATE TABLE FaGSTMaster (GSTCode TEXT COLLATE JETTEXT, GSTCategory TEXT COLLATE JETTEXT, GSTPercentage DOUBLE);
INSERT INTO FaGSTMaster VALUES ('G5','cgst 2.5',2.5), ('S5','SGST 2.5',2.5), ('I5','IGST 5',5);

CREATE TABLE LogData (RequestID INTEGER PRIMARY KEY, RequestDateTime DATETIME, [Action] TEXT COLLATE JETTEXT,
  MobileNo TEXT COLLATE JETTEXT, RequestJSON MEMO COLLATE JETTEXT, ResponseDateTime DATETIME,
  ResponseJSON MEMO COLLATE JETTEXT);
INSERT INTO LogData VALUES (1, 45422.25, 'Login', '98', '{}', NULL, NULL), (2, 45422.75, 'DashBoard', '98', '{}', 45422.75, '{}'),
  (3, 45423.5, 'Login', '97', '{}', NULL, NULL);

CREATE TABLE FolderLocations (Location TEXT COLLATE JETTEXT);
INSERT INTO FolderLocations VALUES ('D:\Data'), ('D:\Data2');

CREATE TABLE [Order Details] (OrderID LONG, Qty INTEGER);
INSERT INTO [Order Details] VALUES (1, 5);
)";

}  // namespace orv::dbtest
