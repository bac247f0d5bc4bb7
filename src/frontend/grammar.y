/* Grammar of the model language (new and older syntax) and of the query
 * language, as one LALR(1) grammar.
 *
 * Every construct is reported to the builder of the running parse
 * (ZOLT::ParserBuilder) in reduction order, so operands reach the builder
 * before the callback that completes them. The texts handed to the parser
 * select what they hold through a start token that the scanner delivers
 * first (see parser.cpp).
 *
 * The grammar is compiled by bison's C skeleton as C++. It relies on
 * properties of that skeleton:
 *  - the token declarations below fix the symbol numbers, and so the order in
 *    which expected tokens are listed in syntax-error messages;
 *  - the default location computation gives an empty nonterminal and a
 *    mid-rule action the empty position at the end of the symbol before it,
 *    and the error token the span from the first popped symbol to the end of
 *    the offending token;
 *  - the state stack lives in automatic arrays of YYINITDEPTH entries and is
 *    never enlarged (YYMAXDEPTH equals YYINITDEPTH and the value and location
 *    types are not declared trivial), so a deeper parse fails instead of
 *    allocating, and an exception thrown by a callback leaves nothing behind.
 *
 * Two mid-rule actions before the same position (a call's argument list and
 * its error production) are kept separate on purpose: the error production is
 * then never reached, because the parser commits to the argument list as soon
 * as "(" has been read.
 */

%code requires {
#include "frontend/position.h"
#include <cstdint>
}

%code provides {
/// The scanner's next-token function (scanner.l): returns the token, fills
/// zoltlval and sets zoltlloc to the token's position.
int zoltlex(void);
}

%{
#include "frontend/parser_context.h"
#include "frontend/parserbuilder.h"
#include "frontend/errorhandler.h"

#include <cstring>
#include <new>
#include <string>

// The parser keeps at most this many states and never enlarges its stack.
#define YYINITDEPTH 200
#define YYMAXDEPTH 200
// The stack is never allocated (this also makes the skeleton's release of it
// an empty statement).
#define YYSTACK_ALLOC(size) static_cast<void*>(nullptr)

static void zolterror(const char* message);

using ZOLT::parseContext;

namespace {

position_t span(const position_t& from, const position_t& to) {
  return position_t{from.first_line, from.first_column, to.last_line, to.last_column};
}

} // namespace

// Runs one builder callback at the given span: the handler and the builder
// learn the position first; a TypeException thrown by the callback becomes a
// diagnostic at that span and parsing goes on. Other exceptions leave the
// parse.
#define CALL(where, call)                                                                  \
  do {                                                                                     \
    ZOLT::enterCallback(where);                                                            \
    try {                                                                                  \
      parseContext.builder->call;                                                          \
    } catch (const ZOLT::TypeException& e) {                                               \
      parseContext.errors->handleError("%s", e.what());                                    \
    }                                                                                      \
  } while (0)

// The text of an error production, at the position of the last syntax error.
#define REPORT(text) ZOLT::reportSyntaxError(parseContext.lastError, text)
// The same at a given position.
#define REPORT_AT(where, text) ZOLT::reportSyntaxError(where, text)
%}

%define api.prefix {zolt}
%define api.location.type {position_t}
%define parse.error custom
%locations
%expect 1

%union {
    const char* text; /* whole, kept in parseContext.texts */
    int32_t number;
}

/* The token set, in the order in which syntax-error messages list expected
 * tokens. Do not reorder. */
%token T_EOF 0 "$end"
%token T_ASSIGNMENT T_ASSPLUS T_ASSMINUS T_ASSMULT T_ASSDIV T_ASSMOD
%token T_ASSOR T_ASSAND T_ASSXOR T_ASSLSHIFT T_ASSRSHIFT
%token T_EXCLAM T_INCREMENT T_DECREMENT
%token T_PLUS T_MINUS T_MULT T_DIV T_MIN T_MAX T_MOD
%token T_OR T_XOR T_LSHIFT T_RSHIFT T_BOOL_AND T_BOOL_OR
%token T_KW_AND T_KW_OR T_KW_IMPLY T_KW_NOT T_FORALL T_EXISTS
%token T_LT T_LEQ T_EQ T_NEQ T_GEQ T_GT
%token T_FOR T_WHILE T_DO T_BREAK T_CONTINUE T_SWITCH T_IF T_ELSE
%token T_CASE T_DEFAULT T_RETURN T_CHAN_PRIORITY T_PROC_PRIORITY
%token T_TYPEDEF T_STRUCT T_CONST T_OLDCONST T_URGENT T_BROADCAST
%token T_TRUE T_FALSE T_META T_SYSTEM T_PROCESS T_STATE T_COMMIT
%token T_INIT T_TRANS T_SELECT T_GUARD T_SYNC T_ASSIGN T_BEFORE T_AFTER
%token T_PROGRESS T_ARROW T_UNCONTROL_ARROW T_WINNING T_LOSING
%token T_DEADLOCK T_EF T_EG T_AF T_AG T_LEADSTO T_QUIT T_ERROR
%token <text> T_ID T_TYPENAME
%token <number> T_NAT
%token T_NEW T_NEW_DECLARATION T_NEW_LOCAL_DECL T_NEW_INST T_NEW_SYSTEM
%token T_NEW_PARAMETERS T_NEW_INVARIANT T_NEW_GUARD T_NEW_SYNC T_NEW_ASSIGN
%token T_NEW_SELECT
%token T_OLD T_OLD_DECLARATION T_OLD_LOCAL_DECL T_OLD_INST T_OLD_PARAMETERS
%token T_OLD_INVARIANT T_OLD_GUARD T_OLD_ASSIGN
%token T_PROPERTY T_EXPRESSION
%token '?' ':' '&' UOPERATOR '(' ')' '[' ']' '.' '\'' ';' ',' '{' '}' '\n'

/* Precedence, loosest first. */
%right T_LEADSTO
%right T_FORALL T_EXISTS
%left T_KW_OR T_KW_IMPLY
%left T_KW_AND
%right T_KW_NOT
%right T_ASSIGNMENT T_ASSPLUS T_ASSMINUS T_ASSMULT T_ASSDIV T_ASSMOD T_ASSOR T_ASSAND T_ASSXOR T_ASSLSHIFT T_ASSRSHIFT
%right '?' ':'
%left T_BOOL_OR
%left T_BOOL_AND
%left T_OR
%left T_XOR
%left '&'
%left T_EQ T_NEQ
%left T_LT T_LEQ T_GEQ T_GT
%left T_MIN T_MAX
%left T_LSHIFT T_RSHIFT
%left T_PLUS T_MINUS
%left T_MULT T_DIV T_MOD
%right UOPERATOR T_EXCLAM
%left '(' ')' '[' ']' '.' '\'' T_INCREMENT T_DECREMENT

%type <text> Id
%type <number> ArrayDecl VarInit FieldInitList ParameterList TypeIdList
%type <number> FieldDeclList FieldDecl FieldDeclIdList OptionalParameterList
%type <number> TypePrefix Range ArgList UnaryOp AssignOp Quantifier
%type <number> OldProcParams OldProcParamList OldProcParam OldProcConstParam

%start Zarvik

%%

Zarvik:
      T_NEW XTA                         { CALL(@2, modelEnd()); }
    | T_NEW_DECLARATION Declaration
    | T_NEW_LOCAL_DECL ProcLocalDeclList
    | T_NEW_INST Inst
    | T_NEW_SYSTEM System
    | T_NEW_PARAMETERS ParameterList    { parseContext.partResult = $2; }
    | T_NEW_INVARIANT Expression
    | T_NEW_GUARD Expression            { CALL(@2, procGuard()); }
    | T_NEW_SYNC SyncExpr
    | T_NEW_ASSIGN ExprList             { CALL(@2, procUpdate()); }
    | T_NEW_SELECT SelectList
    | T_OLD OldXTA                      { CALL(@2, modelEnd()); }
    | T_OLD_DECLARATION OldDeclaration
    | T_OLD_LOCAL_DECL OldVarDeclList
    | T_OLD_INST Inst
    | T_OLD_PARAMETERS OldProcParamList { parseContext.partResult = $2; }
    | T_OLD_INVARIANT OldInvariant
    | T_OLD_GUARD OldGuardList          { CALL(@2, procGuard()); }
    | T_OLD_ASSIGN ExprList             { CALL(@2, procUpdate()); }
    | T_PROPERTY PropertyList
    | T_EXPRESSION Expression
    ;

/* ---------------------------------------------------------------------
 * New model syntax
 */

XTA:
      Declaration Inst System
    ;

Declaration:
      %empty
    | Declaration FunctionDecl
    | Declaration VariableDecl
    | Declaration TypeDecl
    | Declaration ProcDecl
    | Declaration BeforeUpdateDecl
    | Declaration AfterUpdateDecl
    | error ';'
    ;

BeforeUpdateDecl:
      T_BEFORE '{' ExprList '}'         { CALL(@3, beforeUpdate()); }
    ;

AfterUpdateDecl:
      T_AFTER '{' ExprList '}'          { CALL(@3, afterUpdate()); }
    ;

VariableDecl:
      Type DeclIdList ';'               { CALL(@$, declVarEnd()); }
    ;

DeclIdList:
      DeclId
    | DeclIdList ',' DeclId
    ;

DeclId:
      Id ArrayDecl VarInit              { CALL(@$, declVar($1, $2, $3 != 0)); }
    ;

VarInit:
      %empty                            { $$ = 0; }
    | T_ASSIGNMENT Initializer          { $$ = 1; }
    ;

Initializer:
      Expression
    | '{' FieldInitList '}'             { CALL(@$, declInitialieserList($2)); }
    ;

FieldInitList:
      FieldInit                         { $$ = 1; }
    | FieldInitList ',' FieldInit       { $$ = $1 + 1; }
    ;

FieldInit:
      Id ':' Initializer                { CALL(@$, declFieldInit($1)); }
    | Initializer                       { CALL(@$, declFieldInit("")); }
    ;

ArrayDecl:
      %empty                            { $$ = 0; }
    | ArrayDecl '[' Expression ']'      { $$ = $1 + 1; }
    | ArrayDecl '[' error ']'           {
          CALL(@3, exprNar(1));
          REPORT("constant expression expected");
          $$ = $1 + 1;
      }
    ;

TypeDecl:
      T_TYPEDEF Type TypeIdList ';'     { CALL(@$, declTypeDefEnd()); }
    | T_TYPEDEF error ';'
    ;

TypeIdList:
      TypeId                            { $$ = 1; }
    | TypeIdList ',' TypeId             { $$ = $1 + 1; }
    ;

TypeId:
      Id ArrayDecl                      { CALL(@$, declTypeDef($1, $2)); }
    ;

/* A type without prefix begins at its type name or "struct", not at the
 * empty prefix. */
Type:
      TypePrefix T_TYPENAME Range       {
          @$ = span($1 == 0 ? @2 : @1, @3);
          CALL(@$, typeName($1, $2, $3));
      }
    | TypePrefix T_STRUCT '{' FieldDeclList '}' {
          @$ = span($1 == 0 ? @2 : @1, @5);
          CALL(@$, typeStruct($1, $4));
      }
    | TypePrefix T_STRUCT '{' error '}' {
          @$ = span($1 == 0 ? @2 : @1, @5);
          REPORT("member declarations expected");
          CALL(@$, typeStruct($1, 0));
      }
    ;

TypePrefix:
      %empty                            { $$ = 0; }
    | T_URGENT                          { $$ = 2; }
    | T_BROADCAST                       { $$ = 4; }
    | T_URGENT T_BROADCAST              { $$ = 6; }
    | T_CONST                           { $$ = 1; }
    | T_META                            { $$ = 8; }
    ;

Range:
      %empty                            { $$ = 0; }
    | '[' Expression ']'                { $$ = 1; }
    | '[' Expression ',' Expression ']' { $$ = 2; }
    | '[' error ']'                     { $$ = 0; }
    ;

Id:
      T_ID
    | T_TYPENAME
    ;

FieldDeclList:
      FieldDecl
    | FieldDeclList FieldDecl           { $$ = $1 + $2; }
    ;

FieldDecl:
      Type FieldDeclIdList ';'          { CALL(@$, structFieldEnd()); $$ = $2; }
    ;

FieldDeclIdList:
      FieldDeclId                       { $$ = 1; }
    | FieldDeclIdList ',' FieldDeclId   { $$ = $1 + 1; }
    ;

FieldDeclId:
      Id ArrayDecl                      { CALL(@$, structField($1, $2)); }
    ;

/* Functions and parameters. */

FunctionDecl:
      Type Id OptionalParameterList '{' { CALL(span(@1, @2), declFuncBegin($2, $3)); }
      BlockLocalDeclList StatementList '}' { CALL(@8, declFuncEnd()); }
    ;

OptionalParameterList:
      '(' ')'                           { $$ = 0; }
    | '(' ParameterList ')'             { $$ = $2; }
    | '(' error ')'                     { $$ = 0; }
    ;

ParameterList:
      Parameter                         { $$ = 1; }
    | ParameterList ',' Parameter       { $$ = $1 + 1; }
    ;

Parameter:
      Type '&' T_ID ArrayDecl           {
          CALL(@$, declParameter($3, true, $4));
          CALL(@$, declParameterEnd());
      }
    | Type T_ID ArrayDecl               {
          CALL(@$, declParameter($2, false, $3));
          CALL(@$, declParameterEnd());
      }
    ;

/* Templates. */

ProcDecl:
      T_PROCESS Id OptionalTemplateSetList OptionalParameterList '{' {
          CALL(span(@1, @4), procBegin($2, 0, $4));
      }
      ProcBody '}'                      { CALL(span(@6, @7), procEnd()); }
    | T_PROCESS Id '{' {
          REPORT_AT(@3, "'(' expected");
          CALL(span(@1, @3), procBegin($2, 0, 0));
      }
      ProcBody '}'                      { CALL(span(@4, @5), procEnd()); }
    ;

OptionalTemplateSetList:
      %empty
    | '[' TemplateSet ']' OptionalTemplateSetList
    ;

TemplateSet:
      T_ID ':' Type                     { CALL(@$, procTemplateSet($1)); }
    ;

ProcBody:
      ProcLocalDeclList States LocFlags Init Transitions
    ;

ProcLocalDeclList:
      %empty
    | ProcLocalDeclList FunctionDecl
    | ProcLocalDeclList VariableDecl
    | ProcLocalDeclList TypeDecl
    ;

States:
      T_STATE StateDeclList ';'
    | T_STATE StateDeclList error ';'   { REPORT("';' expected"); }
    | T_STATE error ';'                 { REPORT("state declaration expected"); }
    | error ';'
    ;

StateDeclList:
      StateDecl
    | StateDeclList ',' StateDecl
    ;

StateDecl:
      T_ID                              { CALL(@$, procState($1, false)); }
    | T_ID '{' Expression '}'           { CALL(@$, procState($1, true)); }
    | T_ID '{' error '}'                {
          REPORT("invariant expression expected");
          CALL(@$, procState($1, false));
      }
    ;

LocFlags:
      %empty
    | LocFlags Commit
    | LocFlags Urgent
    | LocFlags Winning
    | LocFlags Losing
    ;

Commit:
      T_COMMIT CStateList ';'
    | T_COMMIT CStateList error ';'     { REPORT("';' expected"); }
    | T_COMMIT error ';'                { REPORT("state identifier expected"); }
    ;

CStateList:
      T_ID                              { CALL(@$, procStateCommit($1)); }
    | CStateList ',' T_ID               { CALL(@$, procStateCommit($3)); }
    ;

Urgent:
      T_URGENT UStateList ';'
    | T_URGENT UStateList error ';'     { REPORT("';' expected"); }
    | T_URGENT error ';'                { REPORT("state identifier expected"); }
    ;

UStateList:
      T_ID                              { CALL(@$, procStateUrgent($1)); }
    | UStateList ',' T_ID               { CALL(@$, procStateUrgent($3)); }
    ;

Winning:
      T_WINNING WStateList ';'
    | T_WINNING WStateList error ';'    { REPORT("';' expected"); }
    | T_WINNING error ';'               { REPORT("state identifier expected"); }
    ;

WStateList:
      T_ID                              { CALL(@$, procStateWinning($1)); }
    | WStateList ',' T_ID               { CALL(@$, procStateWinning($3)); }
    ;

Losing:
      T_LOSING LStateList ';'
    | T_LOSING LStateList error ';'     { REPORT("';' expected"); }
    | T_LOSING error ';'                { REPORT("state identifier expected"); }
    ;

LStateList:
      T_ID                              { CALL(@$, procStateLosing($1)); }
    | LStateList ',' T_ID               { CALL(@$, procStateLosing($3)); }
    ;

Init:
      T_INIT T_ID ';'                   { CALL(@$, procStateInit($2)); }
    | error ';'
    ;

Transitions:
      %empty
    | T_TRANS TransitionList ';'
    | T_TRANS error ';'                 { REPORT("';' expected"); }
    ;

TransitionList:
      Transition
    | TransitionList ',' TransitionOpt
    ;

Transition:
      T_ID T_ARROW T_ID '{'             { CALL(span(@1, @3), procEdgeBegin($1, $3, true)); }
      Select Guard Sync Assign '}'      {
          ZOLT::rememberEdgeSource($1);
          CALL(span(@1, @8), procEdgeEnd($1, $3));
      }
    | T_ID T_UNCONTROL_ARROW T_ID '{'   { CALL(span(@1, @3), procEdgeBegin($1, $3, false)); }
      Select Guard Sync Assign '}'      {
          ZOLT::rememberEdgeSource($1);
          CALL(span(@1, @8), procEdgeEnd($1, $3));
      }
    ;

/* An edge without source starts where the last complete edge started. */
TransitionOpt:
      T_ARROW T_ID '{'                  {
          CALL(span(@1, @2), procEdgeBegin(parseContext.lastEdgeSource.c_str(), $2, true));
      }
      Select Guard Sync Assign '}'      {
          CALL(span(@1, @7), procEdgeEnd(parseContext.lastEdgeSource.c_str(), $2));
      }
    | T_UNCONTROL_ARROW T_ID '{'        {
          CALL(span(@1, @2), procEdgeBegin(parseContext.lastEdgeSource.c_str(), $2, false));
      }
      Select Guard Sync Assign '}'      {
          CALL(span(@1, @7), procEdgeEnd(parseContext.lastEdgeSource.c_str(), $2));
      }
    | Transition
    ;

Select:
      %empty
    | T_SELECT SelectList ';'
    ;

SelectList:
      Id ':' Type                       { CALL(@$, procSelect($1)); }
    | SelectList ',' Id ':' Type        { CALL(span(@3, @5), procSelect($3)); }
    ;

/* The texts of the guard and synchronisation error productions are reported
 * at the current token position. */
Guard:
      %empty
    | T_GUARD Expression ';'            { CALL(@2, procGuard()); }
    | T_GUARD Expression error ';'      {
          REPORT_AT(parseContext.position, "';' expected");
          CALL(span(@2, @3), procGuard());
      }
    | T_GUARD error ';'                 {
          REPORT_AT(parseContext.position, "guard expression expected");
      }
    ;

Sync:
      %empty
    | T_SYNC SyncExpr ';'
    | T_SYNC SyncExpr error ';'         { REPORT_AT(parseContext.position, "';' expected"); }
    | T_SYNC error ';'                  {
          REPORT_AT(parseContext.position, "synchronization expression expected");
      }
    ;

SyncExpr:
      Expression T_EXCLAM               { CALL(@$, procSync(1)); }
    | Expression error T_EXCLAM         {
          REPORT("'!' expected");
          CALL(span(@1, @2), procSync(1));
      }
    | Expression '?'                    { CALL(@$, procSync(0)); }
    | Expression error '?'              {
          REPORT("'?' expected");
          CALL(span(@1, @2), procSync(0));
      }
    ;

Assign:
      %empty
    | T_ASSIGN ExprList ';'             { CALL(@2, procUpdate()); }
    | T_ASSIGN error ';'                { REPORT("assignment expression expected"); }
    ;

/* Instantiation. */

Inst:
      %empty
    | Inst T_ID T_ASSIGNMENT T_ID '('   { CALL(span(@2, @4), instantiationBegin($2, $4)); }
      ArgList ')' ';'                   { CALL(span(@2, @9), instantiationEnd($2, $4, $7)); }
    | Inst T_ID T_ASSIGNMENT T_ID '(' error ')' ';' { REPORT("'=' expected"); }
    ;

/* System line. */

System:
      ChanPriorityDecl ProcPriorityDecl SysDecl Progress
    ;

ChanPriorityDecl:
      %empty
    | T_CHAN_PRIORITY PriorityOrder ';'
    ;

ProcPriorityDecl:
      %empty
    | T_PROC_PRIORITY PriorityOrder ';'
    ;

PriorityOrder:
      T_ID                              { CALL(@$, priorityFirst($1)); }
    | PriorityOrder T_EQ T_ID           { CALL(@3, priorityEqual($3)); }
    | PriorityOrder T_LT T_ID           { CALL(@3, priorityLess($3)); }
    | PriorityOrder T_EQ error
    | PriorityOrder T_LT error
    ;

SysDecl:
      T_SYSTEM ProcessList ';'
    | T_SYSTEM ProcessList error ';'    { REPORT("';' expected"); }
    | T_SYSTEM error ';'                { REPORT("process identifiers expected"); }
    ;

ProcessList:
      T_ID                              { CALL(@$, process($1)); }
    | ProcessList ',' T_ID              { CALL(@3, process($3)); }
    ;

Progress:
      %empty
    | T_PROGRESS '{' ProgressMeasureList '}'
    ;

ProgressMeasureList:
      %empty
    | ProgressMeasureList Expression ':' Expression ';' {
          CALL(span(@2, @4), declProgress(true));
      }
    | ProgressMeasureList Expression ';' { CALL(@2, declProgress(false)); }
    ;

/* ---------------------------------------------------------------------
 * Expressions
 */

Expression:
      T_FALSE                           { CALL(@$, exprFalse()); }
    | T_TRUE                            { CALL(@$, exprTrue()); }
    | T_NAT                             { CALL(@$, exprNar($1)); }
    | T_ID                              { CALL(@$, exprId($1)); }
    | T_DEADLOCK                        { CALL(@$, exprDeadlock()); }
    | Expression '('                    { CALL(span(@1, @2), exprCallBegin()); }
      ArgList ')'                       { CALL(@$, exprCallEnd($4)); }
    | Expression '('                    { CALL(span(@1, @2), exprCallBegin()); }
      error ')'                         {
          REPORT("argument expression list expected");
          CALL(@$, exprCallEnd(0));
      }
    | Expression '[' Expression ']'     { CALL(@$, exprArray()); }
    | Expression '[' error ']'          {
          REPORT("expression expected");
          CALL(@$, exprFalse());
      }
    | '(' Expression ')'
    | '(' error ')'                     {
          REPORT("expression expected");
          CALL(@$, exprFalse());
      }
    | Expression T_INCREMENT            { CALL(@$, exprPostIncrement()); }
    | T_INCREMENT Expression %prec UOPERATOR { CALL(@$, exprPreIncrement()); }
    | Expression T_DECREMENT            { CALL(@$, exprPostDecrement()); }
    | T_DECREMENT Expression %prec UOPERATOR { CALL(@$, exprPreDecrement()); }
    | UnaryOp Expression %prec UOPERATOR { CALL(@$, exprUnary($1)); }
    | T_KW_NOT Expression               { CALL(@$, exprUnary(30)); }
    | Expression '\''                   { CALL(@$, exprUnary(14)); }
    | Expression T_LT Expression        { CALL(@$, exprBinary(20)); }
    | Expression T_LEQ Expression       { CALL(@$, exprBinary(21)); }
    | Expression T_EQ Expression        { CALL(@$, exprBinary(22)); }
    | Expression T_NEQ Expression       { CALL(@$, exprBinary(23)); }
    | Expression T_GEQ Expression       { CALL(@$, exprBinary(24)); }
    | Expression T_GT Expression        { CALL(@$, exprBinary(25)); }
    | Expression T_PLUS Expression      { CALL(@$, exprBinary(0)); }
    | Expression T_MINUS Expression     { CALL(@$, exprBinary(1)); }
    | Expression T_MULT Expression      { CALL(@$, exprBinary(2)); }
    | Expression T_DIV Expression       { CALL(@$, exprBinary(3)); }
    | Expression T_MOD Expression       { CALL(@$, exprBinary(4)); }
    | Expression '&' Expression         { CALL(@$, exprBinary(5)); }
    | Expression T_OR Expression        { CALL(@$, exprBinary(6)); }
    | Expression T_XOR Expression       { CALL(@$, exprBinary(7)); }
    | Expression T_LSHIFT Expression    { CALL(@$, exprBinary(8)); }
    | Expression T_RSHIFT Expression    { CALL(@$, exprBinary(9)); }
    | Expression T_BOOL_AND Expression  { CALL(@$, exprBinary(10)); }
    | Expression T_BOOL_OR Expression   { CALL(@$, exprBinary(11)); }
    | Expression T_MIN Expression       { CALL(@$, exprBinary(12)); }
    | Expression T_MAX Expression       { CALL(@$, exprBinary(13)); }
    | Expression T_KW_AND Expression    { CALL(@$, exprBinary(10)); }
    | Expression T_KW_OR Expression     { CALL(@$, exprBinary(11)); }
    /* a imply b is built as (not a) || b. */
    | Expression T_KW_IMPLY             { CALL(@1, exprUnary(30)); }
      Expression                        { CALL(@3, exprBinary(11)); }
    | Expression '?' Expression ':' Expression { CALL(@$, exprInlineIf()); }
    | Expression '.' T_ID               { CALL(@$, exprDot($3)); }
    | T_FORALL '(' Id ':' Type ')'      { CALL(span(@1, @6), exprForAllBegin($3)); }
      Expression %prec T_FORALL         { CALL(@8, exprForAllEnd($3)); }
    | T_EXISTS '(' Id ':' Type ')'      { CALL(span(@1, @6), exprExistsBegin($3)); }
      Expression %prec T_EXISTS         { CALL(@8, exprExistsEnd($3)); }
    | Assignment
    ;

Assignment:
      Expression AssignOp Expression %prec T_ASSIGNMENT { CALL(@$, exprAssignment($2)); }
    ;

AssignOp:
      T_ASSIGNMENT                      { $$ = 40; }
    | T_ASSPLUS                         { $$ = 41; }
    | T_ASSMINUS                        { $$ = 42; }
    | T_ASSDIV                          { $$ = 43; }
    | T_ASSMOD                          { $$ = 44; }
    | T_ASSMULT                         { $$ = 45; }
    | T_ASSAND                          { $$ = 46; }
    | T_ASSOR                           { $$ = 47; }
    | T_ASSXOR                          { $$ = 48; }
    | T_ASSLSHIFT                       { $$ = 49; }
    | T_ASSRSHIFT                       { $$ = 50; }
    ;

UnaryOp:
      T_MINUS                           { $$ = 1; }
    | T_PLUS                            { $$ = 0; }
    | T_EXCLAM                          { $$ = 30; }
    ;

/* The argument just completed is numbered from 0. */
ArgList:
      %empty                            { $$ = 0; }
    | Expression                        { CALL(@1, exprArg(0)); $$ = 1; }
    | ArgList ',' Expression            { CALL(@3, exprArg($1)); $$ = $1 + 1; }
    ;

ExprList:
      Expression
    | ExprList ',' Expression           { CALL(@$, exprComma()); }
    ;

/* ---------------------------------------------------------------------
 * Statements (function bodies)
 */

Block:
      '{'                               { CALL(@1, blockBegin()); }
      BlockLocalDeclList StatementList '}' { CALL(span(@2, @4), blockEnd()); }
    ;

BlockLocalDeclList:
      %empty
    | BlockLocalDeclList VariableDecl
    | BlockLocalDeclList TypeDecl
    ;

StatementList:
      %empty
    | StatementList Statement
    | StatementList error ';'
    ;

Statement:
      Block
    | ';'                               { CALL(@$, emptyStatement()); }
    | Expression ';'                    { CALL(@$, exprStatement()); }
    | T_FOR '(' ExprList ';' ExprList ';' ExprList ')' { CALL(span(@1, @8), forBegin()); }
      Statement                         { CALL(@9, forEnd()); }
    | T_FOR '(' Id ':' Type ')'         { CALL(span(@1, @6), iterationBegin($3)); }
      Statement                         { CALL(@7, iterationEnd($3)); }
    | T_FOR '(' error ')' Statement
    | T_WHILE '('                       { CALL(span(@1, @2), whileBegin()); }
      ExprList ')' Statement            { CALL(span(@3, @4), whileEnd()); }
    | T_WHILE '(' error ')' Statement
    | T_DO                              { CALL(@1, doWhileBegin()); }
      Statement T_WHILE '(' ExprList ')' ';' { CALL(span(@2, @7), doWhileEnd()); }
    | T_IF '('                          { CALL(span(@1, @2), ifBegin()); }
      ExprList ')' Statement ElsePart
    | T_RETURN Expression ';'           { CALL(@$, returnStatement(true)); }
    | T_RETURN ';'                      { CALL(@$, returnStatement(false)); }
    | T_BREAK ';'                       { CALL(@$, breakStatement()); }
    | T_CONTINUE ';'                    { CALL(@$, continueStatement()); }
    | T_SWITCH '(' ExprList ')'         { CALL(span(@1, @4), switchStatement()); }
      '{' SwitchCaseList '}'            { CALL(span(@5, @7), switchEnd()); }
    ;

/* An else belongs to the nearest if (the one expected conflict). */
ElsePart:
      %empty                            { CALL(@$, ifEnd(false)); }
    | T_ELSE                            { CALL(@1, ifElse()); }
      Statement                         { CALL(@2, ifEnd(true)); }
    ;

SwitchCaseList:
      SwitchCase
    | SwitchCaseList SwitchCase
    ;

SwitchCase:
      T_CASE Expression ':'             { CALL(span(@1, @3), caseBegin()); }
      StatementList                     { CALL(@4, caseEnd()); }
    | T_CASE error ':'                  { CALL(span(@1, @3), caseBegin()); }
      StatementList                     {
          REPORT("expression expected");
          CALL(@4, caseEnd());
      }
    | T_DEFAULT ':'                     { CALL(span(@1, @2), defaultBegin()); }
      StatementList                     { CALL(@3, defaultEnd()); }
    | T_DEFAULT error ':'               {
          REPORT("':' expected");
          CALL(span(@1, @3), defaultBegin());
      }
      StatementList                     { CALL(@4, defaultEnd()); }
    ;

/* ---------------------------------------------------------------------
 * Queries: one per line; blank lines are empty queries.
 */

PropertyList:
      PropertyList2 Property
    ;

PropertyList2:
      %empty
    | PropertyList2 Property '\n'
    ;

/* The query callbacks come without a position and are not guarded. */
Property:
      %empty
    | T_QUIT                            { parseContext.builder->propertyQuit(); }
    | Quantifier Expression             { parseContext.builder->property($1, @1.first_line); }
    | Expression T_LEADSTO Expression   { parseContext.builder->property(64, @1.first_line); }
    ;

Quantifier:
      T_EF                              { $$ = 60; }
    | T_EG                              { $$ = 61; }
    | T_AF                              { $$ = 62; }
    | T_AG                              { $$ = 63; }
    ;

/* ---------------------------------------------------------------------
 * Older model syntax
 */

OldXTA:
      OldDeclaration Inst System
    ;

OldDeclaration:
      %empty
    | OldDeclaration OldVarDecl
    | OldDeclaration OldProcDecl
    ;

OldVarDecl:
      VariableDecl
    | T_OLDCONST                        { CALL(@1, typeName(1, "int", 0)); }
      OldConstDeclIdList ';'            { CALL(span(@1, @3), declVarEnd()); }
    | T_OLDCONST error ';'
    ;

OldConstDeclIdList:
      OldConstDeclId
    | OldConstDeclIdList ',' OldConstDeclId
    ;

/* The initialiser follows the name without "=". */
OldConstDeclId:
      T_ID ArrayDecl Initializer        { CALL(@$, declVar($1, $2, true)); }
    ;

OldProcDecl:
      T_PROCESS Id OldProcParams '{'    { CALL(span(@1, @4), procBegin($2, 0, $3)); }
      OldProcBody '}'                   { CALL(span(@5, @6), procEnd()); }
    | T_PROCESS Id OldProcParams error '{' {
          REPORT("'{' expected");
          CALL(span(@1, @5), procBegin($2, 0, $3));
      }
      OldProcBody '}'                   { CALL(span(@6, @7), procEnd()); }
    | T_PROCESS Id error '{'            {
          REPORT("'(' or '{' expected");
          CALL(span(@1, @4), procBegin($2, 0, 0));
      }
      OldProcBody '}'                   { CALL(span(@5, @6), procEnd()); }
    | T_PROCESS error '{'               {
          REPORT("process identifiers expected");
          CALL(span(@1, @3), procBegin("_", 0, 0));
      }
      OldProcBody '}'                   { CALL(span(@4, @5), procEnd()); }
    | T_PROCESS Id '{'                  { CALL(span(@1, @3), procBegin($2, 0, 0)); }
      OldProcBody '}'                   { CALL(span(@4, @5), procEnd()); }
    ;

OldProcParams:
      '(' ')'                           { $$ = 0; }
    | '(' OldProcParamList ')'          { $$ = $2; }
    | '(' error ')'                     { REPORT("parameters expected"); $$ = 0; }
    ;

/* Groups of parameters are separated by ";". */
OldProcParamList:
      OldProcParam                      { CALL(@$, declParameterEnd()); $$ = $1; }
    | OldProcConstParam                 { CALL(@$, declParameterEnd()); $$ = $1; }
    | OldProcParamList ';' OldProcParam {
          CALL(@$, declParameterEnd());
          $$ = $1 + $3;
      }
    | OldProcParamList ';' OldProcConstParam {
          CALL(@$, declParameterEnd());
          $$ = $1 + $3;
      }
    ;

/* A parameter without dimensions is passed by reference. */
OldProcParam:
      Type T_ID ArrayDecl               {
          CALL(@$, declParameter($2, $3 == 0, $3));
          $$ = 1;
      }
    | OldProcParam ',' T_ID ArrayDecl   {
          CALL(span(@3, @4), declParameter($3, $4 == 0, $4));
          $$ = $1 + 1;
      }
    ;

OldProcConstParam:
      T_OLDCONST T_ID ArrayDecl         {
          CALL(@1, typeName(1, "int", 0));
          CALL(span(@2, @3), declParameter($2, false, $3));
          $$ = 1;
      }
    | OldProcConstParam ',' T_ID ArrayDecl {
          CALL(span(@3, @4), declParameter($3, false, $4));
          $$ = $1 + 1;
      }
    ;

OldProcBody:
      OldVarDeclList OldStates LocFlags Init OldTransitions
    ;

OldVarDeclList:
      %empty
    | OldVarDeclList OldVarDecl
    ;

OldStates:
      T_STATE OldStateDeclList ';'
    | error ';'
    ;

OldStateDeclList:
      OldStateDecl
    | OldStateDeclList ',' OldStateDecl
    ;

OldStateDecl:
      T_ID                              {
          CALL(@$, exprTrue());
          CALL(@$, procState($1, false));
      }
    | T_ID '{' OldInvariant '}'         { CALL(@$, procState($1, true)); }
    ;

/* A comma in an invariant or a guard is a conjunction. */
OldInvariant:
      Expression
    | OldInvariant ',' Expression       { CALL(@$, exprBinary(10)); }
    | Expression error ','              { REPORT("invariant expression expected"); }
    ;

OldTransitions:
      %empty
    | T_TRANS OldTransitionList ';'
    | T_TRANS OldTransitionList error ';' { REPORT("';' expected"); }
    | T_TRANS error ';'                 { REPORT("edge declaration expected"); }
    ;

OldTransitionList:
      OldTransition
    | OldTransitionList ',' OldTransitionOpt
    ;

OldTransition:
      T_ID T_ARROW T_ID '{'             { CALL(span(@1, @3), procEdgeBegin($1, $3, true)); }
      OldGuard Sync Assign '}'          {
          ZOLT::rememberEdgeSource($1);
          CALL(span(@1, @8), procEdgeEnd($1, $3));
      }
    ;

OldTransitionOpt:
      T_ARROW T_ID '{'                  {
          CALL(span(@1, @2), procEdgeBegin(parseContext.lastEdgeSource.c_str(), $2, true));
      }
      OldGuard Sync Assign '}'          {
          CALL(span(@1, @7), procEdgeEnd(parseContext.lastEdgeSource.c_str(), $2));
      }
    | OldTransition
    ;

OldGuard:
      %empty
    | T_GUARD OldGuardList ';'          { CALL(@2, procGuard()); }
    | T_GUARD OldGuardList error ';'    {
          REPORT("';' expected");
          CALL(span(@2, @3), procGuard());
      }
    ;

OldGuardList:
      Expression
    | OldGuardList ',' Expression       { CALL(@$, exprBinary(10)); }
    ;

%%

/* Syntax errors: "syntax error, unexpected X" followed by up to four expected
 * tokens in token-table order; a state that expects more lists none, and a
 * state whose action does not depend on the lookahead gives the bare text. */
static int yyreport_syntax_error(const yypcontext_t* context) {
  enum { maxExpected = 4 };
  const char* message;
  std::string text;
  try {
    yysymbol_kind_t lookahead = yypcontext_token(context);
    if (lookahead == YYSYMBOL_YYEMPTY || yypact_value_is_default(yypact[+*context->yyssp])) {
      message = "syntax error";
    } else {
      yysymbol_kind_t expected[maxExpected];
      int count = yypcontext_expected_tokens(context, expected, maxExpected);
      text = "syntax error, unexpected ";
      text += ZOLT::tokenName(lookahead);
      for (int i = 0; i < count; ++i) {
        text += i == 0 ? ", expecting " : " or ";
        text += ZOLT::tokenName(expected[i]);
      }
      message = text.c_str();
    }
  } catch (const std::bad_alloc&) {
    message = "syntax error; also virtual memory exhausted";
  }
  ZOLT::reportSyntaxError(parseContext.position, message);
  return 0;
}

/* Called by the skeleton only when the state stack is full. */
static void zolterror(const char* message) {
  if (std::strcmp(message, "memory exhausted") == 0) {
    message = "parser stack overflow";
  }
  ZOLT::reportSyntaxError(parseContext.position, message);
}

/* The generator names two symbols differently from the messages of this
 * system: the undefined token and the apostrophe. */
const char* ZOLT::tokenName(int symbol) {
  if (symbol == YYSYMBOL_YYUNDEF) {
    return "$undefined";
  }
  if (symbol < 0 || symbol >= YYNTOKENS) {
    return "";
  }
  const char* name = yysymbol_name(static_cast<yysymbol_kind_t>(symbol));
  if (std::strcmp(name, "'\\''") == 0) {
    return "'''";
  }
  return name;
}

int ZOLT::runParser() {
  // The bottom of the location stack starts where the text starts, not
  // where the previous parse ended.
  zoltlloc = parseContext.position;
  return zoltparse();
}
