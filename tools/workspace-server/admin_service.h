#pragma once

#include "http_types.h"

class AuthService;
class Database;
class FaultRules;
class KeyRing;
class RealtimeService;
class SchemaCache;

// /__test/...: switches and shortcuts for tests, reachable only with the service key.
//   POST   /__test/users          {email, password, full_name?, user_metadata?, confirmed?} -> {id}
//   POST   /__test/workspace      {name, email, password, full_name?} -> {organization_id, organization_name,
//   user_id} POST   /__test/auth-rules     {domain, confirm_email?, email_min_interval_seconds?,
//                                  flow_state_lifetime_seconds?, access_token_lifetime_seconds?,
//                                  sign_in_limit?, sign_in_window_seconds?, refresh_reuse_interval_seconds?}
//   GET    /__test/emails?to=ADDR -> [{to, channel, kind, subject, body, link, created_at}]
//   POST   /__test/faults         {method?, path_prefix?, match?, status?, body?, count?, hang?,
//                                  delay_ms?, answer_lost?, missing_table?} -> {id}; answer_lost
//                                  carries the request out, then answers status and body; missing_table
//                                  answers that table's requests as for a table the service does not have
//   GET    /__test/faults/<id>    {taken}: how many requests the rule took, after removal too
//   DELETE /__test/faults/<id>
//   POST   /__test/realtime       {match, action: drop_heartbeats|clear|disconnect|channel_error} -> {hits}
//   POST   /__test/reload-schema
class AdminService {
public:
    AdminService(Database& db, AuthService& auth, RealtimeService& realtime, SchemaCache& schema,
                 FaultRules& faults, const KeyRing& keys);
    HttpResponse handle(const HttpRequest& request, const QString& subPath);

private:
    HttpResponse createUser(const HttpRequest& request);
    HttpResponse createWorkspace(const HttpRequest& request);
    HttpResponse authRules(const HttpRequest& request);
    HttpResponse emails(const HttpRequest& request);
    HttpResponse addFault(const HttpRequest& request);
    HttpResponse realtime(const HttpRequest& request);

    Database& m_db;
    AuthService& m_auth;
    RealtimeService& m_realtime;
    SchemaCache& m_schema;
    FaultRules& m_faults;
    const KeyRing& m_keys;
};
