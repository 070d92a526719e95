-- The company workspace: roles, auth, storage and realtime plumbing, the application's tables
-- and their row-level rules. Loaded into a fresh database by the test fixture and by
-- dev-start.sh (psql -v ON_ERROR_STOP=1 -f schema.sql) as the database superuser.
--
-- Request roles: anon (no signed-in user), authenticated (a user's access token) and
-- service_role (the server key; bypasses the rules). Objects belong to workspace_owner.
-- auth.uid() reads the "sub" claim that the server sets for each request transaction.

\set ON_ERROR_STOP on
SET client_min_messages = warning;

DO $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'anon') THEN
        CREATE ROLE anon NOLOGIN NOINHERIT;
    END IF;
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'authenticated') THEN
        CREATE ROLE authenticated NOLOGIN NOINHERIT;
    END IF;
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'service_role') THEN
        CREATE ROLE service_role NOLOGIN NOINHERIT BYPASSRLS;
    END IF;
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'workspace_owner') THEN
        CREATE ROLE workspace_owner NOLOGIN BYPASSRLS;
    END IF;
END $$;

-- Outside "public", so that none of its functions is reachable as a remote procedure.
CREATE SCHEMA IF NOT EXISTS extensions;
CREATE EXTENSION IF NOT EXISTS pgcrypto WITH SCHEMA extensions;

DO $$
BEGIN
    EXECUTE format('GRANT CREATE ON DATABASE %I TO workspace_owner', current_database());
END $$;
ALTER SCHEMA public OWNER TO workspace_owner;
REVOKE ALL ON SCHEMA public FROM PUBLIC;

SET ROLE workspace_owner;

-- Functions are private unless granted below.
ALTER DEFAULT PRIVILEGES REVOKE EXECUTE ON FUNCTIONS FROM PUBLIC;

CREATE SCHEMA auth;
CREATE SCHEMA storage;
CREATE SCHEMA internal;

------------------------------------------------------------------------------------------------
-- Auth
------------------------------------------------------------------------------------------------

CREATE TABLE auth.users (
    id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    aud text NOT NULL DEFAULT 'authenticated',
    role text NOT NULL DEFAULT 'authenticated',
    email text NOT NULL,
    encrypted_password text,
    email_confirmed_at timestamptz,
    invited_at timestamptz,
    confirmation_sent_at timestamptz,
    recovery_sent_at timestamptz,
    last_sign_in_at timestamptz,
    raw_app_meta_data jsonb NOT NULL DEFAULT '{"provider": "email", "providers": ["email"]}',
    raw_user_meta_data jsonb NOT NULL DEFAULT '{}',
    banned_until timestamptz,
    created_at timestamptz NOT NULL DEFAULT now(),
    updated_at timestamptz NOT NULL DEFAULT now()
);
CREATE UNIQUE INDEX users_email_key ON auth.users (lower(email));

CREATE TABLE auth.sessions (
    id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    user_id uuid NOT NULL REFERENCES auth.users (id) ON DELETE CASCADE,
    created_at timestamptz NOT NULL DEFAULT now()
);

-- Tokens are kept as SHA-256 hashes only.
CREATE TABLE auth.refresh_tokens (
    id bigserial PRIMARY KEY,
    token_hash text NOT NULL UNIQUE,
    user_id uuid NOT NULL REFERENCES auth.users (id) ON DELETE CASCADE,
    session_id uuid NOT NULL REFERENCES auth.sessions (id) ON DELETE CASCADE,
    parent_id bigint,
    revoked boolean NOT NULL DEFAULT false,
    revoked_at timestamptz,
    -- The token that replaced this one, sealed with this one (see tokens.h), for the reuse interval.
    next_sealed text,
    created_at timestamptz NOT NULL DEFAULT now()
);

-- Failed password sign-ins per client and address, for the rate limit (an attempt is recorded
-- before the password is checked and forgotten when it succeeds).
CREATE TABLE auth.sign_in_attempts (
    id bigserial PRIMARY KEY,
    email text NOT NULL,
    client text NOT NULL DEFAULT '',
    attempted_at timestamptz NOT NULL DEFAULT clock_timestamp()
);
CREATE INDEX sign_in_attempts_email ON auth.sign_in_attempts (lower(email), client, attempted_at);

-- PKCE: the challenge sent with sign-up or recovery, and the code handed out by the e-mail link.
CREATE TABLE auth.flow_state (
    id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    user_id uuid NOT NULL REFERENCES auth.users (id) ON DELETE CASCADE,
    auth_code text NOT NULL UNIQUE,
    code_challenge text NOT NULL,
    code_challenge_method text NOT NULL,
    authentication_method text NOT NULL,
    auth_code_issued_at timestamptz,
    created_at timestamptz NOT NULL DEFAULT now()
);

-- The tokens inside e-mail links.
CREATE TABLE auth.one_time_tokens (
    id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    user_id uuid NOT NULL REFERENCES auth.users (id) ON DELETE CASCADE,
    token_type text NOT NULL,
    token_hash text NOT NULL UNIQUE,
    flow_state_id uuid REFERENCES auth.flow_state (id) ON DELETE CASCADE,
    -- An invitation's link answers that one invitation (internal.answer_invitation).
    membership_id uuid,
    created_at timestamptz NOT NULL DEFAULT now()
);

-- Per e-mail domain behaviour, set by tests; NULL keeps the default.
CREATE TABLE auth.email_rules (
    domain text PRIMARY KEY,
    confirm_email boolean,
    email_min_interval_seconds integer,
    flow_state_lifetime_seconds integer,
    access_token_lifetime_seconds integer,
    sign_in_limit integer,                  -- password sign-ins per address and window; 0: none
    sign_in_window_seconds integer,
    refresh_reuse_interval_seconds integer  -- a spent refresh token still refreshes this long
);

CREATE FUNCTION auth.rules_for(address text,
    OUT confirm_email boolean, OUT email_min_interval_seconds integer,
    OUT flow_state_lifetime_seconds integer, OUT access_token_lifetime_seconds integer,
    OUT sign_in_limit integer, OUT sign_in_window_seconds integer, OUT refresh_reuse_interval_seconds integer)
LANGUAGE sql STABLE AS $$
    SELECT coalesce(r.confirm_email, true), coalesce(r.email_min_interval_seconds, 0),
           coalesce(r.flow_state_lifetime_seconds, 300), coalesce(r.access_token_lifetime_seconds, 3600),
           coalesce(r.sign_in_limit, 30), coalesce(r.sign_in_window_seconds, 300),
           coalesce(r.refresh_reuse_interval_seconds, 10)
    FROM (SELECT 1) AS one
    LEFT JOIN auth.email_rules r ON r.domain = lower(split_part(address, '@', 2))
$$;

CREATE FUNCTION auth.uid() RETURNS uuid LANGUAGE sql STABLE AS $$
    SELECT nullif(nullif(current_setting('request.jwt.claims', true), '')::json ->> 'sub', '')::uuid
$$;

CREATE FUNCTION auth.role() RETURNS text LANGUAGE sql STABLE AS $$
    SELECT nullif(current_setting('request.jwt.claims', true), '')::json ->> 'role'
$$;

CREATE FUNCTION auth.jwt() RETURNS jsonb LANGUAGE sql STABLE AS $$
    SELECT coalesce(nullif(current_setting('request.jwt.claims', true), ''), '{}')::jsonb
$$;

-- The user object in the auth service's JSON shape; optional keys are left out when empty.
CREATE FUNCTION auth.user_json(uid uuid) RETURNS json LANGUAGE sql STABLE AS $$
    SELECT (jsonb_build_object(
            'id', u.id, 'aud', u.aud, 'role', u.role, 'email', u.email, 'phone', '',
            'app_metadata', u.raw_app_meta_data, 'user_metadata', u.raw_user_meta_data,
            'identities', jsonb_build_array(jsonb_build_object(
                'identity_id', u.id, 'id', u.id::text, 'user_id', u.id, 'provider', 'email',
                'email', u.email,
                'identity_data', jsonb_build_object('email', u.email, 'sub', u.id::text,
                    'email_verified', u.email_confirmed_at IS NOT NULL, 'phone_verified', false),
                'last_sign_in_at', u.last_sign_in_at, 'created_at', u.created_at,
                'updated_at', u.updated_at)),
            'created_at', u.created_at, 'updated_at', u.updated_at, 'is_anonymous', false)
        || jsonb_strip_nulls(jsonb_build_object(
            'email_confirmed_at', u.email_confirmed_at, 'confirmed_at', u.email_confirmed_at,
            'confirmation_sent_at', u.confirmation_sent_at, 'recovery_sent_at', u.recovery_sent_at,
            'last_sign_in_at', u.last_sign_in_at, 'invited_at', u.invited_at,
            'banned_until', u.banned_until)))::json
    FROM auth.users u WHERE u.id = uid
$$;

CREATE FUNCTION auth.start_session(uid uuid, refresh_hash text) RETURNS uuid LANGUAGE plpgsql AS $$
DECLARE
    sid uuid;
BEGIN
    INSERT INTO auth.sessions (user_id) VALUES (uid) RETURNING id INTO sid;
    INSERT INTO auth.refresh_tokens (token_hash, user_id, session_id) VALUES (refresh_hash, uid, sid);
    UPDATE auth.users SET last_sign_in_at = now() WHERE id = uid;
    RETURN sid;
END $$;

-- Single-use refresh tokens. A spent token used again within the reuse interval (two refreshes
-- racing, a retried request) gets the token that replaced it; later, it ends its session.
CREATE FUNCTION auth.rotate_refresh_token(old_hash text, new_hash text, new_sealed text,
    OUT outcome text, OUT user_id uuid, OUT session_id uuid, OUT sealed_next text)
LANGUAGE plpgsql AS $$
DECLARE
    t auth.refresh_tokens;
    reuse integer;
BEGIN
    SELECT * INTO t FROM auth.refresh_tokens r WHERE r.token_hash = old_hash FOR UPDATE;
    IF NOT FOUND THEN
        outcome := 'not_found';
        RETURN;
    END IF;
    user_id := t.user_id;
    session_id := t.session_id;
    IF t.revoked THEN
        SELECT (auth.rules_for(u.email)).refresh_reuse_interval_seconds INTO reuse FROM auth.users u WHERE u.id = t.user_id;
        IF t.next_sealed IS NOT NULL AND t.revoked_at + make_interval(secs => reuse) > clock_timestamp() THEN
            outcome := 'reused';
            sealed_next := t.next_sealed;
            RETURN;
        END IF;
        DELETE FROM auth.sessions s WHERE s.id = t.session_id;
        outcome := 'already_used';
        RETURN;
    END IF;
    UPDATE auth.refresh_tokens SET revoked = true, revoked_at = clock_timestamp(), next_sealed = new_sealed WHERE id = t.id;
    INSERT INTO auth.refresh_tokens (token_hash, user_id, session_id, parent_id)
        VALUES (new_hash, t.user_id, t.session_id, t.id);
    outcome := 'ok';
END $$;

-- Records a password sign-in attempt unless the address is over its limit (then false).
-- A sign-in attempt of `client` for `address`: its id, or NULL when that client is over the
-- limit for that address. Strangers failing from elsewhere never lock the owner out.
CREATE FUNCTION auth.note_sign_in(address text, client text) RETURNS bigint LANGUAGE plpgsql AS $$
DECLARE
    rules record;
    recent integer;
    attempt bigint;
BEGIN
    SELECT * INTO rules FROM auth.rules_for(address);
    IF rules.sign_in_limit > 0 THEN
        PERFORM pg_advisory_xact_lock(hashtext('sign-in:' || lower(address) || ' ' || client));
        SELECT count(*) INTO recent FROM auth.sign_in_attempts a
            WHERE lower(a.email) = lower(address) AND a.client = note_sign_in.client
              AND a.attempted_at > clock_timestamp() - make_interval(secs => rules.sign_in_window_seconds);
        IF recent >= rules.sign_in_limit THEN
            RETURN NULL;
        END IF;
    END IF;
    INSERT INTO auth.sign_in_attempts (email, client) VALUES (address, client) RETURNING id INTO attempt;
    DELETE FROM auth.sign_in_attempts a WHERE a.attempted_at < clock_timestamp() - interval '1 day';
    RETURN attempt;
END $$;

------------------------------------------------------------------------------------------------
-- Messages the server "sends": recorded for tests instead of delivered.
------------------------------------------------------------------------------------------------

CREATE TABLE internal.outbox (
    id bigserial PRIMARY KEY,
    channel text NOT NULL DEFAULT 'email',
    recipient text NOT NULL,
    kind text NOT NULL,
    subject text NOT NULL DEFAULT '',
    body text NOT NULL DEFAULT '',
    link text,
    created_at timestamptz NOT NULL DEFAULT clock_timestamp()
);
CREATE INDEX outbox_recipient_idx ON internal.outbox (lower(recipient), created_at);

------------------------------------------------------------------------------------------------
-- Realtime: row changes of the tables given to internal.enable_realtime() are captured and
-- announced on channel "realtime_changes"; the server delivers them to subscribers.
------------------------------------------------------------------------------------------------

CREATE TABLE internal.realtime_changes (
    id bigserial PRIMARY KEY,
    schema_name text NOT NULL,
    table_name text NOT NULL,
    op text NOT NULL,
    record jsonb,
    old_record jsonb,
    commit_timestamp timestamptz NOT NULL DEFAULT now()
);

CREATE FUNCTION internal.capture_change() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = internal, pg_temp AS $$
DECLARE
    change_id bigint;
BEGIN
    INSERT INTO internal.realtime_changes (schema_name, table_name, op, record, old_record)
    VALUES (TG_TABLE_SCHEMA, TG_TABLE_NAME, TG_OP,
            CASE WHEN TG_OP <> 'DELETE' THEN to_jsonb(NEW) END,
            CASE WHEN TG_OP <> 'INSERT' THEN to_jsonb(OLD) END)
    RETURNING id INTO change_id;
    PERFORM pg_notify('realtime_changes', change_id::text);
    RETURN NULL;
END $$;

CREATE FUNCTION internal.enable_realtime(target regclass) RETURNS void LANGUAGE plpgsql AS $$
BEGIN
    EXECUTE format('CREATE TRIGGER realtime_changes AFTER INSERT OR UPDATE OR DELETE ON %s '
                   'FOR EACH ROW EXECUTE FUNCTION internal.capture_change()', target);
END $$;

CREATE FUNCTION internal.touch_updated_at() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    NEW.updated_at := now();
    RETURN NEW;
END $$;

------------------------------------------------------------------------------------------------
-- Organizations, members and profiles
------------------------------------------------------------------------------------------------

CREATE TABLE public.organizations (
    id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    name text NOT NULL DEFAULT '',
    website text,
    address text,
    phone text,
    email text,
    logo_path text,
    created_by uuid REFERENCES auth.users (id) ON DELETE SET NULL,
    created_at timestamptz NOT NULL DEFAULT now(),
    updated_at timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE public.profiles (
    id uuid PRIMARY KEY REFERENCES auth.users (id) ON DELETE CASCADE,
    email text,
    full_name text,
    avatar_path text,
    created_at timestamptz NOT NULL DEFAULT now(),
    updated_at timestamptz NOT NULL DEFAULT now()
);

-- role: owner, admin, manager, technician, inspector, maintenance_staff, front_desk, concierge,
-- viewer, resident_portal, ...; status: active, invited, suspended, ...
CREATE TABLE public.organization_members (
    id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    organization_id uuid NOT NULL REFERENCES public.organizations (id) ON DELETE CASCADE,
    user_id uuid NOT NULL,
    role text NOT NULL DEFAULT 'viewer',
    status text NOT NULL DEFAULT 'active',
    invited_email text,
    invited_by uuid REFERENCES auth.users (id) ON DELETE SET NULL,
    created_at timestamptz NOT NULL DEFAULT now(),
    updated_at timestamptz NOT NULL DEFAULT now(),
    CONSTRAINT organization_members_user_id_profiles_fkey
        FOREIGN KEY (user_id) REFERENCES public.profiles (id) ON DELETE CASCADE,
    CONSTRAINT organization_members_organization_id_user_id_key UNIQUE (organization_id, user_id)
);

CREATE TABLE public.staff_presence (
    organization_id uuid NOT NULL REFERENCES public.organizations (id) ON DELETE CASCADE,
    user_id uuid NOT NULL REFERENCES auth.users (id) ON DELETE CASCADE,
    last_seen_at timestamptz NOT NULL DEFAULT now(),
    PRIMARY KEY (organization_id, user_id)
);

-- Membership tests for the row rules. SECURITY DEFINER: they read organization_members past
-- its own rules (the owner bypasses them), which keeps the rules from recursing.
CREATE FUNCTION internal.is_org_member(org uuid) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT EXISTS (SELECT 1 FROM public.organization_members m
                   WHERE m.organization_id = org AND m.user_id = auth.uid() AND m.status = 'active')
$$;

CREATE FUNCTION internal.is_org_manager(org uuid) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT EXISTS (SELECT 1 FROM public.organization_members m
                   WHERE m.organization_id = org AND m.user_id = auth.uid() AND m.status = 'active'
                     AND lower(m.role) IN ('owner', 'admin', 'manager'))
$$;

-- The staff levels: manager (owner, admin, manager), maintenance (technician, inspector,
-- maintenance_staff) and front desk (front_desk, concierge). An active member at any other role
-- is a resident account: it reaches its own resident row, apartment, building, requests,
-- notifications, amenities and bookings, and nothing else of the organization.
CREATE FUNCTION internal.is_staff_role(role text) RETURNS boolean
LANGUAGE sql IMMUTABLE AS $$
    SELECT lower(btrim(coalesce(role, ''))) IN ('owner', 'admin', 'manager', 'technician', 'inspector',
                                                'maintenance_staff', 'front_desk', 'concierge')
$$;

-- Whether the caller is an active member of the organization at a staff level.
CREATE FUNCTION internal.is_org_staff(org uuid) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT EXISTS (SELECT 1 FROM public.organization_members m
                   WHERE m.organization_id = org AND m.user_id = auth.uid() AND m.status = 'active'
                     AND internal.is_staff_role(m.role))
$$;

-- The organizations where the caller is an active member, at a staff level, at a manager level:
-- the same tests as above, as sets. Row rules ask `organization_id IN (SELECT ...)`, which reads
-- the set once per statement; a test per row ran its own query for every row a read passed over,
-- so a late offset page paid for every row before it.
CREATE FUNCTION internal.member_organizations() RETURNS SETOF uuid
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT m.organization_id FROM public.organization_members m
    WHERE m.user_id = auth.uid() AND m.status = 'active'
$$;

CREATE FUNCTION internal.staff_organizations() RETURNS SETOF uuid
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT m.organization_id FROM public.organization_members m
    WHERE m.user_id = auth.uid() AND m.status = 'active' AND internal.is_staff_role(m.role)
$$;

CREATE FUNCTION internal.manager_organizations() RETURNS SETOF uuid
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT m.organization_id FROM public.organization_members m
    WHERE m.user_id = auth.uid() AND m.status = 'active' AND lower(m.role) IN ('owner', 'admin', 'manager')
$$;

-- Object paths begin with the organization id: "<org>/...". Staff levels reach the
-- organization's objects; resident accounts only read what internal.is_own_building_object
-- allows.
CREATE FUNCTION internal.is_org_staff_path(object_name text) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT EXISTS (SELECT 1 FROM public.organization_members m
                   WHERE m.organization_id::text = split_part(object_name, '/', 1)
                     AND m.user_id = auth.uid() AND m.status = 'active' AND internal.is_staff_role(m.role))
$$;

-- Whether the caller is active staff of an organization the given user belongs to, active or
-- suspended (a former colleague's name stays on the records they made): staff see their
-- colleagues' and residents' profiles, a resident account none. An unanswered invitation is no
-- membership: inviting an account shows its inviter nothing of it.
CREATE FUNCTION internal.is_staff_of_user(other uuid) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT EXISTS (SELECT 1 FROM public.organization_members theirs
                   JOIN public.organization_members mine ON mine.organization_id = theirs.organization_id
                   WHERE theirs.user_id = other AND theirs.status IN ('active', 'suspended')
                     AND mine.user_id = auth.uid() AND mine.status = 'active'
                     AND internal.is_staff_role(mine.role))
$$;

-- The company a sign-up names, made with its user as owner: once per user (not when the user
-- already made one), whenever the user signs up on their own.
CREATE FUNCTION internal.found_own_company(uid uuid, company text) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    org uuid;
BEGIN
    company := btrim(coalesce(company, ''));
    -- Two sign-ups of one account at once make one company.
    PERFORM 1 FROM auth.users u WHERE u.id = uid FOR UPDATE;
    IF company = '' OR EXISTS (SELECT 1 FROM public.organizations o WHERE o.created_by = uid) THEN
        RETURN;
    END IF;
    INSERT INTO public.organizations (name, created_by) VALUES (company, uid) RETURNING id INTO org;
    INSERT INTO public.organization_members (organization_id, user_id, role, status)
    VALUES (org, uid, 'owner', 'active');
    INSERT INTO public.organization_settings (organization_id) VALUES (org);
END $$;

-- A new user gets a profile; a self-registered user with a company name (not an account made by
-- an invitation) gets that company as a new organization, with themselves as owner.
CREATE FUNCTION internal.handle_new_user() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    invited boolean := coalesce(NEW.raw_user_meta_data ->> 'is_staff_invite', 'false') = 'true';
BEGIN
    INSERT INTO public.profiles (id, email, full_name)
    VALUES (NEW.id, NEW.email, btrim(coalesce(NEW.raw_user_meta_data ->> 'full_name', '')));
    IF NOT invited THEN
        PERFORM internal.found_own_company(NEW.id, NEW.raw_user_meta_data ->> 'company_name');
    END IF;
    RETURN NEW;
END $$;

-- Invitations waiting for their link: signing in (to an account that may well belong to another
-- company, or one its person signed up for on their own) is no answer to an invitation, so each
-- waits until the invitee follows that invitation's own link. A membership a client inserts has
-- no link and waits for good.
CREATE TABLE internal.invitations_awaiting_link (
    membership_id uuid PRIMARY KEY,
    created_at timestamptz NOT NULL DEFAULT now()
);

-- Activates the memberships the signed-in user was invited to and has answered. Called at every
-- sign-in of an invited user, so it does nothing when there is nothing left to activate.
CREATE FUNCTION public.accept_organization_invitation() RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
    IF auth.uid() IS NULL THEN
        RAISE EXCEPTION 'Not signed in' USING ERRCODE = '42501';
    END IF;
    UPDATE public.organization_members m SET status = 'active'
    WHERE m.user_id = auth.uid() AND m.status = 'invited'
      AND NOT EXISTS (SELECT 1 FROM internal.invitations_awaiting_link w WHERE w.membership_id = m.id);
END $$;

-- Members with the e-mail they were invited with (or sign in with); managers only. An unanswered
-- invitation shows only the address its inviter gave, nothing of the account's own.
CREATE FUNCTION public.list_org_staff_with_invite_emails(p_organization_id uuid)
RETURNS TABLE (id uuid, organization_id uuid, user_id uuid, role text, status text,
               created_at timestamptz, full_name text, email text)
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
    IF NOT internal.is_org_manager(p_organization_id) THEN
        RAISE EXCEPTION 'Only managers can list the staff of this organization' USING ERRCODE = '42501';
    END IF;
    RETURN QUERY
        SELECT m.id, m.organization_id, m.user_id, m.role, m.status, m.created_at,
               CASE WHEN m.status = 'invited' THEN '' ELSE coalesce(p.full_name, '') END,
               coalesce(m.invited_email, u.email, p.email)
        FROM public.organization_members m
        LEFT JOIN public.profiles p ON p.id = m.user_id
        LEFT JOIN auth.users u ON u.id = m.user_id
        WHERE m.organization_id = p_organization_id
        ORDER BY m.created_at DESC;
END $$;

------------------------------------------------------------------------------------------------
-- Property directory
------------------------------------------------------------------------------------------------

CREATE TABLE public.organization_settings (
    organization_id uuid PRIMARY KEY REFERENCES public.organizations (id) ON DELETE CASCADE,
    settings jsonb NOT NULL DEFAULT '{}',
    created_at timestamptz NOT NULL DEFAULT now(),
    updated_at timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE public.buildings (
    id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    organization_id uuid NOT NULL REFERENCES public.organizations (id) ON DELETE CASCADE,
    name text NOT NULL DEFAULT '',
    address text,
    phone text,
    email text,
    logo_path text,
    created_at timestamptz NOT NULL DEFAULT now(),
    updated_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX buildings_organization_idx ON public.buildings (organization_id, created_at DESC);

CREATE TABLE public.apartments (
    id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    organization_id uuid NOT NULL REFERENCES public.organizations (id) ON DELETE CASCADE,
    building_id uuid NOT NULL REFERENCES public.buildings (id) ON DELETE CASCADE,
    apartment_number text NOT NULL,
    unit_type text,
    square_footage integer,
    occupancy_status text DEFAULT 'Vacant',
    created_at timestamptz NOT NULL DEFAULT now(),
    updated_at timestamptz NOT NULL DEFAULT now(),
    CONSTRAINT apartments_building_id_apartment_number_key UNIQUE (building_id, apartment_number)
);
CREATE INDEX apartments_organization_idx ON public.apartments (organization_id);

CREATE TABLE public.residents (
    id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    organization_id uuid NOT NULL REFERENCES public.organizations (id) ON DELETE CASCADE,
    building_id uuid REFERENCES public.buildings (id) ON DELETE CASCADE,
    apartment_id uuid REFERENCES public.apartments (id) ON DELETE SET NULL,
    client_record_id text,
    name text NOT NULL DEFAULT '',
    phone text,
    email text,
    key_tag text,
    language text,
    ada_emergency text,
    status text DEFAULT 'Occupied',
    move_in_date date,
    move_out_date date,
    notes text,
    photo_path text,
    created_at timestamptz NOT NULL DEFAULT now(),
    updated_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX residents_organization_idx ON public.residents (organization_id, building_id);
CREATE INDEX residents_client_record_idx ON public.residents (organization_id, client_record_id);

------------------------------------------------------------------------------------------------
-- Storage: object rows here, bytes in the server's storage folder.
------------------------------------------------------------------------------------------------

CREATE TABLE storage.buckets (
    id text PRIMARY KEY,
    name text NOT NULL UNIQUE,
    public boolean NOT NULL DEFAULT false,
    file_size_limit bigint,
    created_at timestamptz NOT NULL DEFAULT now(),
    updated_at timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE storage.objects (
    id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    bucket_id text NOT NULL REFERENCES storage.buckets (id),
    name text NOT NULL,
    owner uuid,
    metadata jsonb NOT NULL DEFAULT '{}',
    created_at timestamptz NOT NULL DEFAULT now(),
    updated_at timestamptz NOT NULL DEFAULT now(),
    last_accessed_at timestamptz NOT NULL DEFAULT now(),
    CONSTRAINT objects_bucket_id_name_key UNIQUE (bucket_id, name)
);

INSERT INTO storage.buckets (id, name, public) VALUES
    ('inspection-media', 'inspection-media', false),
    ('organization-assets', 'organization-assets', false);

------------------------------------------------------------------------------------------------
-- Triggers
------------------------------------------------------------------------------------------------

CREATE TRIGGER on_auth_user_created AFTER INSERT ON auth.users
    FOR EACH ROW EXECUTE FUNCTION internal.handle_new_user();

DO $$
DECLARE
    t text;
BEGIN
    FOREACH t IN ARRAY ARRAY['organizations', 'profiles', 'organization_members', 'organization_settings',
                             'buildings', 'apartments', 'residents'] LOOP
        EXECUTE format('CREATE TRIGGER touch_updated_at BEFORE UPDATE ON public.%I '
                       'FOR EACH ROW EXECUTE FUNCTION internal.touch_updated_at()', t);
    END LOOP;
    FOREACH t IN ARRAY ARRAY['organizations', 'organization_members', 'staff_presence', 'organization_settings',
                             'buildings', 'apartments', 'residents'] LOOP
        PERFORM internal.enable_realtime(format('public.%I', t)::regclass);
    END LOOP;
END $$;

------------------------------------------------------------------------------------------------
-- Row-level rules
------------------------------------------------------------------------------------------------

ALTER TABLE public.organizations ENABLE ROW LEVEL SECURITY;
CREATE POLICY organizations_read ON public.organizations FOR SELECT TO authenticated
    USING (id IN (SELECT internal.member_organizations()));
CREATE POLICY organizations_write ON public.organizations FOR UPDATE TO authenticated
    USING (id IN (SELECT internal.manager_organizations()))
    WITH CHECK (id IN (SELECT internal.manager_organizations()));

ALTER TABLE public.profiles ENABLE ROW LEVEL SECURITY;
CREATE POLICY profiles_read ON public.profiles FOR SELECT TO authenticated
    USING (id = auth.uid() OR internal.is_staff_of_user(id));
CREATE POLICY profiles_write ON public.profiles FOR UPDATE TO authenticated
    USING (id = auth.uid()) WITH CHECK (id = auth.uid());

-- A user reads their own membership rows whatever their status (the shell checks it); staff
-- read the organization's.
ALTER TABLE public.organization_members ENABLE ROW LEVEL SECURITY;
CREATE POLICY members_read ON public.organization_members FOR SELECT TO authenticated
    USING (user_id = auth.uid() OR organization_id IN (SELECT internal.staff_organizations()));
CREATE POLICY members_insert ON public.organization_members FOR INSERT TO authenticated
    WITH CHECK (organization_id IN (SELECT internal.manager_organizations()));
CREATE POLICY members_update ON public.organization_members FOR UPDATE TO authenticated
    USING (organization_id IN (SELECT internal.manager_organizations()))
    WITH CHECK (organization_id IN (SELECT internal.manager_organizations()));
CREATE POLICY members_delete ON public.organization_members FOR DELETE TO authenticated
    USING (organization_id IN (SELECT internal.manager_organizations()));

-- Only an active member marks themselves present (every shell sends the heartbeat, and a
-- refused one is how a revoked membership shows); staff read who else is.
-- A heartbeat is no later than the server's clock: a time ahead would show its member online
-- long after the application closed. Requests of the server itself (no user) keep what they send.
CREATE FUNCTION internal.bound_presence_time() RETURNS trigger
LANGUAGE plpgsql SET search_path = public, pg_temp AS $$
BEGIN
    IF auth.uid() IS NOT NULL THEN
        NEW.last_seen_at := least(coalesce(NEW.last_seen_at, now()), now());
    END IF;
    RETURN NEW;
END $$;
CREATE TRIGGER bound_presence_time BEFORE INSERT OR UPDATE ON public.staff_presence
    FOR EACH ROW EXECUTE FUNCTION internal.bound_presence_time();
ALTER TABLE public.staff_presence ENABLE ROW LEVEL SECURITY;
CREATE POLICY presence_read ON public.staff_presence FOR SELECT TO authenticated
    USING ((user_id = auth.uid() AND organization_id IN (SELECT internal.member_organizations()))
           OR organization_id IN (SELECT internal.staff_organizations()));
CREATE POLICY presence_insert ON public.staff_presence FOR INSERT TO authenticated
    WITH CHECK (user_id = auth.uid() AND organization_id IN (SELECT internal.member_organizations()));
CREATE POLICY presence_update ON public.staff_presence FOR UPDATE TO authenticated
    USING (user_id = auth.uid() AND organization_id IN (SELECT internal.member_organizations()))
    WITH CHECK (user_id = auth.uid() AND organization_id IN (SELECT internal.member_organizations()));

-- Staff read the settings; managers write them (the company settings page); nobody deletes them.
ALTER TABLE public.organization_settings ENABLE ROW LEVEL SECURITY;
CREATE POLICY settings_staff_read ON public.organization_settings FOR SELECT TO authenticated
    USING (organization_id IN (SELECT internal.staff_organizations()));
CREATE POLICY settings_manager_insert ON public.organization_settings FOR INSERT TO authenticated
    WITH CHECK (organization_id IN (SELECT internal.manager_organizations()));
CREATE POLICY settings_manager_update ON public.organization_settings FOR UPDATE TO authenticated
    USING (organization_id IN (SELECT internal.manager_organizations()))
    WITH CHECK (organization_id IN (SELECT internal.manager_organizations()));

ALTER TABLE public.buildings ENABLE ROW LEVEL SECURITY;
CREATE POLICY buildings_member ON public.buildings FOR ALL TO authenticated
    USING (organization_id IN (SELECT internal.member_organizations()))
    WITH CHECK (organization_id IN (SELECT internal.member_organizations()));

-- Apartments and residents must also point at a building the caller can see, so a row of one
-- organization never hangs off another organization's building.
ALTER TABLE public.apartments ENABLE ROW LEVEL SECURITY;
CREATE POLICY apartments_member ON public.apartments FOR ALL TO authenticated
    USING (organization_id IN (SELECT internal.member_organizations()))
    WITH CHECK (organization_id IN (SELECT internal.member_organizations()) AND EXISTS (
        SELECT 1 FROM public.buildings b WHERE b.id = building_id AND b.organization_id = apartments.organization_id));

ALTER TABLE public.residents ENABLE ROW LEVEL SECURITY;
CREATE POLICY residents_member ON public.residents FOR ALL TO authenticated
    USING (organization_id IN (SELECT internal.member_organizations()))
    WITH CHECK (organization_id IN (SELECT internal.member_organizations()) AND (building_id IS NULL OR EXISTS (
        SELECT 1 FROM public.buildings b WHERE b.id = building_id AND b.organization_id = residents.organization_id)));

ALTER TABLE storage.objects ENABLE ROW LEVEL SECURITY;
CREATE POLICY objects_staff ON storage.objects FOR ALL TO authenticated
    USING (bucket_id IN ('inspection-media', 'organization-assets') AND internal.is_org_staff_path(name))
    WITH CHECK (bucket_id IN ('inspection-media', 'organization-assets') AND internal.is_org_staff_path(name));

------------------------------------------------------------------------------------------------
-- Service requests and work orders: one row per request, keyed by the client's identifier.
-- Staff levels (owner, admin, manager, technician, inspector, maintenance_staff, front_desk,
-- concierge) read and write their organization's rows. Any other active member is a resident
-- account, linked to the directory resident whose e-mail is its sign-in e-mail (ignoring case
-- and surrounding blanks): it reads its resident's apartment's rows, files "Open" requests there
-- without assignee, vendor or cost, and changes nothing staff decide (42501).
------------------------------------------------------------------------------------------------

CREATE TABLE public.work_orders (
    id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    organization_id uuid NOT NULL REFERENCES public.organizations (id) ON DELETE CASCADE,
    client_record_id text NOT NULL,
    request_number text,
    building_id uuid REFERENCES public.buildings (id) ON DELETE SET NULL,
    apartment_id uuid REFERENCES public.apartments (id) ON DELETE SET NULL,
    resident_id uuid,
    apartment_number_snapshot text,
    request_location_type text DEFAULT 'Apartment',
    common_area text,
    title text,
    request_category text,
    request_type text,
    description text,
    resident_name_snapshot text,
    resident_phone_snapshot text,
    resident_email_snapshot text,
    priority text DEFAULT 'Medium',
    status text DEFAULT 'Open',
    assigned_to uuid,
    assigned_to_name text,
    vendor text,
    cost double precision DEFAULT 0,
    notification_status text DEFAULT 'Not Sent',
    notification_error text,
    -- Set by notify_service_request alone: the confirmation went out, whatever the row's
    -- notification_status says later.
    confirmation_sent_at timestamptz,
    created_by uuid REFERENCES auth.users (id) ON DELETE SET NULL,
    created_at timestamptz NOT NULL DEFAULT now(),
    completed_at timestamptz,
    updated_at timestamptz NOT NULL DEFAULT now(),
    CONSTRAINT work_orders_organization_id_client_record_id_key UNIQUE (organization_id, client_record_id)
);
CREATE INDEX work_orders_organization_idx ON public.work_orders (organization_id, created_at DESC);

-- Whether the user is an active member of the organization at a staff level.
CREATE FUNCTION internal.is_work_order_staff(org uuid, uid uuid) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT EXISTS (SELECT 1 FROM public.organization_members m
                   WHERE m.organization_id = org AND m.user_id = uid AND m.status = 'active'
                     AND internal.is_staff_role(m.role))
$$;

-- The directory residents linked to the user (an active member of the organization) by sign-in
-- e-mail whose apartment is the row's: by its apartment or, when it has none, by its apartment
-- number within its building; a row's building, when given, is the apartment's. A number alone
-- matches nothing: every building has its own 101.
CREATE FUNCTION internal.work_order_residents(org uuid, uid uuid, row_apartment uuid, row_building uuid,
                                              row_number text)
RETURNS TABLE (resident_id uuid, email text)
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT r.id, btrim(r.email)
    FROM public.organization_members m
    JOIN auth.users u ON u.id = m.user_id
    JOIN public.residents r ON r.organization_id = m.organization_id
         AND lower(btrim(r.email)) = lower(btrim(u.email)) AND btrim(coalesce(r.email, '')) <> ''
    JOIN public.apartments a ON a.id = r.apartment_id
    WHERE m.organization_id = org AND m.user_id = uid AND m.status = 'active'
      AND (row_building IS NULL OR a.building_id = row_building)
      AND (a.id = row_apartment
           OR (row_apartment IS NULL AND row_building IS NOT NULL AND a.apartment_number = btrim(row_number)))
$$;

CREATE FUNCTION internal.is_resident_work_order(org uuid, uid uuid, row_apartment uuid, row_building uuid,
                                                row_number text)
RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT EXISTS (SELECT 1 FROM internal.work_order_residents(org, uid, row_apartment, row_building, row_number))
$$;

-- What rules alone cannot tell (they see no old row): a resident account changes none of the
-- fields staff decide and deletes nothing; nobody but the server sets confirmation_sent_at; the
-- first creator stays. Requests of the server itself (no user) pass.
CREATE FUNCTION internal.guard_work_order() RETURNS trigger
LANGUAGE plpgsql SET search_path = public, pg_temp AS $$
DECLARE
    uid uuid := auth.uid();
    staff boolean;
BEGIN
    IF TG_OP = 'INSERT' THEN
        IF uid IS NOT NULL THEN
            NEW.confirmation_sent_at := NULL;
        END IF;
        RETURN NEW;
    END IF;
    IF uid IS NULL THEN
        IF TG_OP = 'DELETE' THEN
            RETURN OLD;
        END IF;
        NEW.created_by := OLD.created_by;
        RETURN NEW;
    END IF;
    staff := internal.is_work_order_staff(OLD.organization_id, uid);
    IF TG_OP = 'DELETE' THEN
        IF NOT staff THEN
            RAISE EXCEPTION 'Only staff can delete service requests' USING ERRCODE = '42501';
        END IF;
        RETURN OLD;
    END IF;
    IF NOT staff AND (NEW.status IS DISTINCT FROM OLD.status OR NEW.priority IS DISTINCT FROM OLD.priority
            OR NEW.assigned_to IS DISTINCT FROM OLD.assigned_to
            OR NEW.assigned_to_name IS DISTINCT FROM OLD.assigned_to_name
            OR NEW.vendor IS DISTINCT FROM OLD.vendor OR NEW.cost IS DISTINCT FROM OLD.cost
            OR NEW.completed_at IS DISTINCT FROM OLD.completed_at) THEN
        RAISE EXCEPTION 'Only staff can change the status, priority, assignment, vendor, cost or completion of a service request'
            USING ERRCODE = '42501';
    END IF;
    NEW.created_by := OLD.created_by;
    NEW.confirmation_sent_at := OLD.confirmation_sent_at;
    RETURN NEW;
END $$;

CREATE TRIGGER guard_work_order BEFORE INSERT OR UPDATE OR DELETE ON public.work_orders
    FOR EACH ROW EXECUTE FUNCTION internal.guard_work_order();
CREATE TRIGGER touch_updated_at BEFORE UPDATE ON public.work_orders
    FOR EACH ROW EXECUTE FUNCTION internal.touch_updated_at();
SELECT internal.enable_realtime('public.work_orders');

ALTER TABLE public.work_orders ENABLE ROW LEVEL SECURITY;
CREATE POLICY work_orders_read ON public.work_orders FOR SELECT TO authenticated
    USING (organization_id IN (SELECT internal.staff_organizations())
           OR internal.is_resident_work_order(organization_id, auth.uid(), apartment_id, building_id,
                                           apartment_number_snapshot));
CREATE POLICY work_orders_insert ON public.work_orders FOR INSERT TO authenticated
    WITH CHECK (organization_id IN (SELECT internal.staff_organizations())
                OR (internal.is_resident_work_order(organization_id, auth.uid(), apartment_id, building_id,
                                           apartment_number_snapshot)
                    AND status = 'Open' AND assigned_to IS NULL AND btrim(coalesce(assigned_to_name, '')) = ''
                    AND btrim(coalesce(vendor, '')) = '' AND coalesce(cost, 0) = 0 AND completed_at IS NULL
                    AND created_by = auth.uid()));
CREATE POLICY work_orders_update ON public.work_orders FOR UPDATE TO authenticated
    USING (organization_id IN (SELECT internal.staff_organizations())
           OR internal.is_resident_work_order(organization_id, auth.uid(), apartment_id, building_id,
                                           apartment_number_snapshot))
    WITH CHECK (organization_id IN (SELECT internal.staff_organizations())
                OR internal.is_resident_work_order(organization_id, auth.uid(), apartment_id, building_id,
                                           apartment_number_snapshot));
-- Visible rows reach the guard, which refuses residents with 42501 rather than deleting nothing.
CREATE POLICY work_orders_delete ON public.work_orders FOR DELETE TO authenticated
    USING (organization_id IN (SELECT internal.staff_organizations())
           OR internal.is_resident_work_order(organization_id, auth.uid(), apartment_id, building_id,
                                           apartment_number_snapshot));

-- The server function notify_service_request (functions_service.cpp) runs this with the
-- server's rights for a signed-in caller: the confirmation e-mail of one request, sent once.
-- A request the caller cannot see is answered as one not in the cloud yet.
CREATE FUNCTION internal.notify_service_request(caller uuid, org uuid, record_id text) RETURNS jsonb
LANGUAGE plpgsql SET search_path = public, pg_temp AS $$
DECLARE
    w public.work_orders;
    recipient text;
    number text;
BEGIN
    IF NOT EXISTS (SELECT 1 FROM public.organization_members m
                   WHERE m.organization_id = org AND m.user_id = caller AND m.status = 'active') THEN
        RAISE EXCEPTION 'Not a member of this organization' USING ERRCODE = '42501';
    END IF;
    -- The row lock makes two workstations asking at once wait for each other.
    SELECT * INTO w FROM public.work_orders
        WHERE organization_id = org AND client_record_id = record_id FOR UPDATE;
    IF NOT FOUND OR NOT (internal.is_work_order_staff(org, caller)
                         OR internal.is_resident_work_order(org, caller, w.apartment_id, w.building_id,
                                                            w.apartment_number_snapshot)) THEN
        RETURN jsonb_build_object('status', 'Pending',
            'message', 'Your confirmation email will be sent after the request syncs to the cloud.');
    END IF;
    IF internal.is_work_order_staff(org, caller) THEN
        recipient := btrim(coalesce(w.resident_email_snapshot, ''));
    ELSE
        -- A resident account writes the snapshot itself: the mail goes to its own directory
        -- e-mail, never to an address written on the request.
        SELECT lr.email INTO recipient
            FROM internal.work_order_residents(org, caller, w.apartment_id, w.building_id,
                                               w.apartment_number_snapshot) lr
            ORDER BY lr.resident_id = w.resident_id DESC NULLS LAST, lr.resident_id LIMIT 1;
        recipient := coalesce(recipient, '');
    END IF;
    IF w.confirmation_sent_at IS NOT NULL OR w.notification_status = 'Sent' THEN
        RETURN jsonb_build_object('status', 'Sent', 'message', 'The confirmation email was already sent to ' || recipient || '.');
    END IF;
    IF recipient = '' THEN
        RETURN jsonb_build_object('status', 'Not Sent',
            'message', 'No resident email is on file, so no confirmation email was sent.');
    END IF;
    number := coalesce(nullif(btrim(w.request_number), ''), w.client_record_id);
    INSERT INTO internal.outbox (channel, recipient, kind, subject, body)
    VALUES ('email', recipient, 'service_request',
            'Service request ' || number || ' received',
            'We received your service request ' || number || ': ' || coalesce(w.title, '') || E'.\n'
            || 'Status: ' || coalesce(w.status, 'Open') || E'.\nRequest id: ' || w.client_record_id);
    UPDATE public.work_orders SET notification_status = 'Sent', notification_error = '',
                                  confirmation_sent_at = now()
        WHERE id = w.id;
    RETURN jsonb_build_object('status', 'Sent', 'message', 'Confirmation email sent to ' || recipient || '.');
END $$;

GRANT EXECUTE ON FUNCTION internal.is_work_order_staff(uuid, uuid),
    internal.work_order_residents(uuid, uuid, uuid, uuid, text),
    internal.is_resident_work_order(uuid, uuid, uuid, uuid, text) TO authenticated, service_role;
GRANT SELECT, INSERT, UPDATE, DELETE ON public.work_orders TO authenticated, service_role;

------------------------------------------------------------------------------------------------
-- Apartment inspections: one row per inspection, keyed for upserts by the client's record id
-- within the organization; its photo objects lie under "<org>/apartment-inspections/..." in
-- the bucket "inspection-media" (see storage.objects). inspection_photos lists objects of an
-- inspection that other clients attached; the application only reads it.
------------------------------------------------------------------------------------------------

CREATE TABLE public.inspections (
    id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    organization_id uuid NOT NULL REFERENCES public.organizations (id) ON DELETE CASCADE,
    building_id uuid REFERENCES public.buildings (id) ON DELETE SET NULL,
    apartment_id uuid REFERENCES public.apartments (id) ON DELETE SET NULL,
    client_record_id text,
    apartment_number_snapshot text,
    resident_name_snapshot text,
    inspector_name_snapshot text,
    inspector_user_id uuid,
    inspection_type text,
    inspected_at timestamptz,
    status text,
    total integer,
    satisfactory integer,
    defects integer,
    na integer,
    notes text,
    created_at timestamptz NOT NULL DEFAULT now(),
    updated_at timestamptz NOT NULL DEFAULT now(),
    CONSTRAINT inspections_organization_id_client_record_id_key UNIQUE (organization_id, client_record_id)
);
CREATE INDEX inspections_organization_idx ON public.inspections (organization_id, inspected_at DESC);

CREATE TABLE public.inspection_photos (
    id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    organization_id uuid NOT NULL REFERENCES public.organizations (id) ON DELETE CASCADE,
    inspection_id uuid NOT NULL REFERENCES public.inspections (id) ON DELETE CASCADE,
    storage_path text NOT NULL,
    created_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX inspection_photos_inspection_idx ON public.inspection_photos (organization_id, inspection_id);

CREATE TRIGGER touch_updated_at BEFORE UPDATE ON public.inspections
    FOR EACH ROW EXECUTE FUNCTION internal.touch_updated_at();
SELECT internal.enable_realtime('public.inspections'::regclass);

-- Staff levels read and write the organization's rows; resident accounts reach none. An
-- inspection may only name a building and an apartment of its own organization; a photo row
-- only an inspection of its organization and an object under the organization's prefix.
ALTER TABLE public.inspections ENABLE ROW LEVEL SECURITY;
CREATE POLICY inspections_staff ON public.inspections FOR ALL TO authenticated
    USING (organization_id IN (SELECT internal.staff_organizations()))
    WITH CHECK (organization_id IN (SELECT internal.staff_organizations())
        AND (building_id IS NULL OR EXISTS (
            SELECT 1 FROM public.buildings b WHERE b.id = building_id AND b.organization_id = inspections.organization_id))
        AND (apartment_id IS NULL OR EXISTS (
            SELECT 1 FROM public.apartments a WHERE a.id = apartment_id AND a.organization_id = inspections.organization_id)));

ALTER TABLE public.inspection_photos ENABLE ROW LEVEL SECURITY;
CREATE POLICY inspection_photos_staff ON public.inspection_photos FOR ALL TO authenticated
    USING (organization_id IN (SELECT internal.staff_organizations()))
    WITH CHECK (organization_id IN (SELECT internal.staff_organizations())
        AND starts_with(storage_path, organization_id::text || '/')
        AND EXISTS (SELECT 1 FROM public.inspections i
                    WHERE i.id = inspection_id AND i.organization_id = inspection_photos.organization_id));

------------------------------------------------------------------------------------------------
-- Cloud directory: a resident may only point at an apartment of its own organization (the
-- member rule above checks the building only). Restrictive, so it narrows every other rule.
-- Paged reads of the directory sort residents by name and apartments by number, each then by id
-- (descending, nulls last), in the order of these indexes.
------------------------------------------------------------------------------------------------

CREATE POLICY residents_apartment_same_organization ON public.residents AS RESTRICTIVE FOR ALL TO authenticated
    USING (true)
    WITH CHECK (apartment_id IS NULL OR EXISTS (
        SELECT 1 FROM public.apartments a WHERE a.id = apartment_id AND a.organization_id = residents.organization_id));
CREATE INDEX residents_building_name_idx
    ON public.residents (organization_id, building_id, name DESC NULLS LAST, id DESC NULLS LAST);
CREATE INDEX apartments_building_number_idx
    ON public.apartments (organization_id, building_id, apartment_number DESC NULLS LAST, id DESC NULLS LAST);

------------------------------------------------------------------------------------------------
-- Incident reports: one row per report, keyed for upserts by the client's record id within the
-- organization (a row written elsewhere may have none); one incident_photos row per attachment,
-- whose object lies under "<org>/incidents/..." in the bucket "inspection-media". Staff levels
-- read and write their organization's rows; resident accounts and other roles reach none.
------------------------------------------------------------------------------------------------

CREATE TABLE public.incidents (
    id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    organization_id uuid NOT NULL REFERENCES public.organizations (id) ON DELETE CASCADE,
    building_id uuid REFERENCES public.buildings (id) ON DELETE SET NULL,
    apartment_id uuid REFERENCES public.apartments (id) ON DELETE SET NULL,
    client_record_id text,
    apartment_number_snapshot text,
    incident_at timestamptz,
    incident_type text,
    location text,
    people_involved text,
    witnesses text,
    security_involved boolean DEFAULT false,
    police_contacted boolean DEFAULT false,
    incident_number text,
    emergency_services text,
    description text,
    actions_taken text,
    follow_up text,
    status text DEFAULT 'Open',
    created_by uuid,
    created_at timestamptz NOT NULL DEFAULT now(),
    updated_at timestamptz NOT NULL DEFAULT now(),
    CONSTRAINT incidents_organization_id_client_record_id_key UNIQUE (organization_id, client_record_id)
);
CREATE INDEX incidents_organization_idx ON public.incidents (organization_id, incident_at DESC);

CREATE TABLE public.incident_photos (
    id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    organization_id uuid NOT NULL REFERENCES public.organizations (id) ON DELETE CASCADE,
    incident_id uuid NOT NULL REFERENCES public.incidents (id) ON DELETE CASCADE,
    storage_path text NOT NULL,
    caption text,
    created_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX incident_photos_incident_idx ON public.incident_photos (organization_id, incident_id);

CREATE TRIGGER touch_updated_at BEFORE UPDATE ON public.incidents
    FOR EACH ROW EXECUTE FUNCTION internal.touch_updated_at();
SELECT internal.enable_realtime('public.incidents'::regclass);
SELECT internal.enable_realtime('public.incident_photos'::regclass);

-- A report may only name a building and an apartment of its own organization, and its creator
-- is the writer; a photo row only a report of its organization and an object under the
-- organization's prefix.
ALTER TABLE public.incidents ENABLE ROW LEVEL SECURITY;
CREATE POLICY incidents_staff_read ON public.incidents FOR SELECT TO authenticated
    USING (organization_id IN (SELECT internal.staff_organizations()));
CREATE POLICY incidents_staff_insert ON public.incidents FOR INSERT TO authenticated
    WITH CHECK (organization_id IN (SELECT internal.staff_organizations())
        AND (created_by IS NULL OR created_by = auth.uid())
        AND (building_id IS NULL OR EXISTS (
            SELECT 1 FROM public.buildings b WHERE b.id = building_id AND b.organization_id = incidents.organization_id))
        AND (apartment_id IS NULL OR EXISTS (
            SELECT 1 FROM public.apartments a WHERE a.id = apartment_id AND a.organization_id = incidents.organization_id)));
CREATE POLICY incidents_staff_update ON public.incidents FOR UPDATE TO authenticated
    USING (organization_id IN (SELECT internal.staff_organizations()))
    WITH CHECK (organization_id IN (SELECT internal.staff_organizations())
        AND (building_id IS NULL OR EXISTS (
            SELECT 1 FROM public.buildings b WHERE b.id = building_id AND b.organization_id = incidents.organization_id))
        AND (apartment_id IS NULL OR EXISTS (
            SELECT 1 FROM public.apartments a WHERE a.id = apartment_id AND a.organization_id = incidents.organization_id)));
CREATE POLICY incidents_staff_delete ON public.incidents FOR DELETE TO authenticated
    USING (organization_id IN (SELECT internal.staff_organizations()));

ALTER TABLE public.incident_photos ENABLE ROW LEVEL SECURITY;
CREATE POLICY incident_photos_staff ON public.incident_photos FOR ALL TO authenticated
    USING (organization_id IN (SELECT internal.staff_organizations()))
    WITH CHECK (organization_id IN (SELECT internal.staff_organizations())
        AND starts_with(storage_path, organization_id::text || '/')
        AND EXISTS (SELECT 1 FROM public.incidents i
                    WHERE i.id = incident_id AND i.organization_id = incident_photos.organization_id));

------------------------------------------------------------------------------------------------
-- Common-area inspections: one row per inspection, keyed for upserts by the client's record id
-- within the organization; "details" holds the checklist (its photo entries are references to
-- objects under "<org>/property-inspections/..." in the bucket "inspection-media") and "notes"
-- the same checklist as JSON text. One monthly schedule row per organization. Both tables are
-- watched by the inspection screens.
------------------------------------------------------------------------------------------------

CREATE TABLE public.property_inspections (
    id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    organization_id uuid NOT NULL REFERENCES public.organizations (id) ON DELETE CASCADE,
    building_id uuid REFERENCES public.buildings (id) ON DELETE SET NULL,
    client_record_id text,
    inspector_user_id uuid,
    inspector_name_snapshot text,
    property_name_snapshot text,
    inspected_at timestamptz,
    status text,
    total integer,
    satisfactory integer,
    issues integer,
    na integer,
    notes text,
    details jsonb,
    created_at timestamptz NOT NULL DEFAULT now(),
    updated_at timestamptz NOT NULL DEFAULT now(),
    CONSTRAINT property_inspections_organization_id_client_record_id_key UNIQUE (organization_id, client_record_id)
);
CREATE INDEX property_inspections_organization_idx
    ON public.property_inspections (organization_id, inspected_at DESC NULLS LAST, id DESC);

CREATE TABLE public.property_inspection_schedules (
    id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    organization_id uuid NOT NULL REFERENCES public.organizations (id) ON DELETE CASCADE,
    building_id uuid REFERENCES public.buildings (id) ON DELETE SET NULL,
    enabled boolean NOT NULL DEFAULT false,
    day_of_month integer NOT NULL DEFAULT 1 CHECK (day_of_month BETWEEN 1 AND 31),
    reminder_days_before integer NOT NULL DEFAULT 7 CHECK (reminder_days_before BETWEEN 0 AND 30),
    last_completed_at timestamptz,
    updated_by uuid,
    created_at timestamptz NOT NULL DEFAULT now(),
    updated_at timestamptz NOT NULL DEFAULT now(),
    CONSTRAINT property_inspection_schedules_organization_id_key UNIQUE (organization_id)
);

CREATE TRIGGER touch_updated_at BEFORE UPDATE ON public.property_inspections
    FOR EACH ROW EXECUTE FUNCTION internal.touch_updated_at();
CREATE TRIGGER touch_updated_at BEFORE UPDATE ON public.property_inspection_schedules
    FOR EACH ROW EXECUTE FUNCTION internal.touch_updated_at();
SELECT internal.enable_realtime('public.property_inspections'::regclass);
SELECT internal.enable_realtime('public.property_inspection_schedules'::regclass);

-- Staff levels read and write their organization's rows, resident accounts none; a row may only
-- name a building of its own organization.
ALTER TABLE public.property_inspections ENABLE ROW LEVEL SECURITY;
CREATE POLICY property_inspections_staff ON public.property_inspections FOR ALL TO authenticated
    USING (organization_id IN (SELECT internal.staff_organizations()))
    WITH CHECK (organization_id IN (SELECT internal.staff_organizations())
        AND (building_id IS NULL OR EXISTS (
            SELECT 1 FROM public.buildings b
            WHERE b.id = building_id AND b.organization_id = property_inspections.organization_id)));

ALTER TABLE public.property_inspection_schedules ENABLE ROW LEVEL SECURITY;
CREATE POLICY property_inspection_schedules_staff ON public.property_inspection_schedules FOR ALL TO authenticated
    USING (organization_id IN (SELECT internal.staff_organizations()))
    WITH CHECK (organization_id IN (SELECT internal.staff_organizations())
        AND (building_id IS NULL OR EXISTS (
            SELECT 1 FROM public.buildings b
            WHERE b.id = building_id AND b.organization_id = property_inspection_schedules.organization_id)));

------------------------------------------------------------------------------------------------
-- Front desk parcels: one row per parcel, keyed by the client's identifier ("PKG-<microseconds>").
-- Staff levels of the organization read and write its parcels; resident accounts reach none.
-- A parcel never changes organization, and the pickup of a signed row (status, picked_up_at,
-- picked_up_by) and signed_receipt_id belong to the server's handover: a client update keeps
-- them, so a late replay never undoes a pickup.
-- resident_notifications: in-app notices the server writes for the accounts whose sign-in e-mail
-- is the resident's; an account reads its own and changes only is_read and read_at.
------------------------------------------------------------------------------------------------

CREATE TABLE public.packages (
    id text PRIMARY KEY,
    organization_id uuid NOT NULL REFERENCES public.organizations (id) ON DELETE CASCADE,
    resident_id text,
    apartment_number text,
    resident_name text,
    resident_email text,
    resident_phone text,
    barcode text,
    carrier text DEFAULT 'Other',
    parcel_type text DEFAULT 'Parcel',
    description text,
    status text DEFAULT 'Received',
    received_at timestamptz NOT NULL DEFAULT now(),
    received_by text,
    notification_preference text DEFAULT 'Auto',
    notification_status text DEFAULT 'Pending',
    notification_error text,
    picked_up_at timestamptz,
    picked_up_by text,
    signed_receipt_id text,
    -- Set by notify_package_arrival alone, once something went out: its reply, answered again to
    -- a repeated call (a retry whose first answer was lost) without sending a second notice.
    arrival_notice jsonb,
    created_at timestamptz NOT NULL DEFAULT now(),
    updated_at timestamptz NOT NULL DEFAULT now()
);
-- Paged reads sort by received_at, then id (descending, nulls last).
CREATE INDEX packages_organization_received_idx
    ON public.packages (organization_id, received_at DESC NULLS LAST, id DESC NULLS LAST);

CREATE FUNCTION internal.is_front_desk_staff(org uuid, uid uuid) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT EXISTS (SELECT 1 FROM public.organization_members m
                   WHERE m.organization_id = org AND m.user_id = uid AND m.status = 'active'
                     AND internal.is_staff_role(m.role))
$$;

-- Requests of the server itself (no user) pass unchanged.
CREATE FUNCTION internal.guard_package() RETURNS trigger
LANGUAGE plpgsql SET search_path = public, pg_temp AS $$
BEGIN
    IF auth.uid() IS NULL THEN
        RETURN NEW;
    END IF;
    IF TG_OP = 'INSERT' THEN
        NEW.signed_receipt_id := NULL;
        NEW.arrival_notice := NULL;
        RETURN NEW;
    END IF;
    IF NEW.organization_id IS DISTINCT FROM OLD.organization_id THEN
        RAISE EXCEPTION 'A parcel cannot move to another organization' USING ERRCODE = '42501';
    END IF;
    NEW.signed_receipt_id := OLD.signed_receipt_id;
    NEW.arrival_notice := OLD.arrival_notice;
    NEW.created_at := OLD.created_at;
    IF btrim(coalesce(OLD.signed_receipt_id, '')) <> '' THEN
        NEW.status := OLD.status;
        NEW.picked_up_at := OLD.picked_up_at;
        NEW.picked_up_by := OLD.picked_up_by;
    END IF;
    RETURN NEW;
END $$;

CREATE TRIGGER guard_package BEFORE INSERT OR UPDATE ON public.packages
    FOR EACH ROW EXECUTE FUNCTION internal.guard_package();
CREATE TRIGGER touch_updated_at BEFORE UPDATE ON public.packages
    FOR EACH ROW EXECUTE FUNCTION internal.touch_updated_at();
SELECT internal.enable_realtime('public.packages');

-- An upsert that meets another organization's id fails the update rule (42501): the row stays.
ALTER TABLE public.packages ENABLE ROW LEVEL SECURITY;
CREATE POLICY packages_staff ON public.packages FOR ALL TO authenticated
    USING (organization_id IN (SELECT internal.staff_organizations()))
    WITH CHECK (organization_id IN (SELECT internal.staff_organizations()));

CREATE TABLE public.resident_notifications (
    id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    organization_id uuid NOT NULL REFERENCES public.organizations (id) ON DELETE CASCADE,
    recipient_user_id uuid NOT NULL REFERENCES auth.users (id) ON DELETE CASCADE,
    resident_id text,
    package_id text,
    type text DEFAULT 'general',
    title text NOT NULL DEFAULT '',
    body text NOT NULL DEFAULT '',
    title_es text NOT NULL DEFAULT '',
    body_es text NOT NULL DEFAULT '',
    is_read boolean NOT NULL DEFAULT false,
    read_at timestamptz,
    created_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX resident_notifications_recipient_idx
    ON public.resident_notifications (organization_id, recipient_user_id, created_at DESC NULLS LAST);

CREATE FUNCTION internal.guard_resident_notification() RETURNS trigger
LANGUAGE plpgsql SET search_path = public, pg_temp AS $$
BEGIN
    IF auth.uid() IS NOT NULL
       AND (to_jsonb(NEW) - 'is_read' - 'read_at') IS DISTINCT FROM (to_jsonb(OLD) - 'is_read' - 'read_at') THEN
        RAISE EXCEPTION 'Only is_read and read_at of a notification can change' USING ERRCODE = '42501';
    END IF;
    RETURN NEW;
END $$;

CREATE TRIGGER guard_resident_notification BEFORE UPDATE ON public.resident_notifications
    FOR EACH ROW EXECUTE FUNCTION internal.guard_resident_notification();
SELECT internal.enable_realtime('public.resident_notifications');

-- No insert or delete rule: only the server writes and removes notifications.
ALTER TABLE public.resident_notifications ENABLE ROW LEVEL SECURITY;
CREATE POLICY resident_notifications_read ON public.resident_notifications FOR SELECT TO authenticated
    USING (recipient_user_id = auth.uid());
CREATE POLICY resident_notifications_mark ON public.resident_notifications FOR UPDATE TO authenticated
    USING (recipient_user_id = auth.uid()) WITH CHECK (recipient_user_id = auth.uid());

-- The server function notify_package_arrival (functions_service.cpp) runs this with the server's
-- rights for a signed-in caller, who must be staff of the organization. The channel: "auto"
-- (e-mail when the resident has one, else a text message), "email", "text", "both" or "none".
-- Every account of the organization whose sign-in e-mail is the resident's gets an in-app
-- notice, whatever the channel. Once a notice went out, a repeated call for the same parcel
-- (a retry whose answer was lost) gets the same reply and sends nothing.
CREATE FUNCTION internal.notify_package_arrival(caller uuid, org uuid, parcel_id text, requested text)
RETURNS jsonb
LANGUAGE plpgsql SET search_path = public, pg_temp AS $$
DECLARE
    p public.packages;
    wanted text := lower(btrim(coalesce(requested, 'auto')));
    to_email text;
    to_phone text;
    send_email boolean;
    send_text boolean;
    used jsonb := '[]'::jsonb;
    what text;
    what_es text;
    outcome text;
    reply_text text;
BEGIN
    IF NOT internal.is_front_desk_staff(org, caller) THEN
        RAISE EXCEPTION 'Only front desk staff of this organization can notify residents' USING ERRCODE = '42501';
    END IF;
    IF wanted NOT IN ('auto', 'email', 'text', 'both', 'none') THEN
        RAISE EXCEPTION 'Unknown notification channel "%"', requested USING ERRCODE = '22023';
    END IF;
    SELECT * INTO p FROM public.packages WHERE id = parcel_id AND organization_id = org FOR UPDATE;
    IF NOT FOUND THEN
        RETURN jsonb_build_object('status', 'Pending', 'channels', '[]'::jsonb,
            'message', 'The resident will be notified once the parcel reaches the cloud.');
    END IF;
    IF p.arrival_notice IS NOT NULL THEN
        RETURN p.arrival_notice;
    END IF;
    to_email := btrim(coalesce(p.resident_email, ''));
    to_phone := btrim(coalesce(p.resident_phone, ''));
    what := 'A parcel' || coalesce(' from ' || nullif(btrim(p.carrier), ''), '')
            || coalesce(' (' || nullif(btrim(p.barcode), '') || ')', '') || ' is waiting for you at the front desk.';
    what_es := 'Un paquete' || coalesce(' de ' || nullif(btrim(p.carrier), ''), '')
               || coalesce(' (' || nullif(btrim(p.barcode), '') || ')', '') || ' le espera en la recepción.';

    send_email := to_email <> '' AND (wanted IN ('email', 'both') OR wanted = 'auto');
    send_text := to_phone <> '' AND (wanted IN ('text', 'both') OR (wanted = 'auto' AND to_email = ''));
    IF send_email THEN
        INSERT INTO internal.outbox (channel, recipient, kind, subject, body)
        VALUES ('email', to_email, 'package_arrival', 'A parcel is waiting for you at the front desk',
                what || E'\nParcel id: ' || p.id);
        used := used || '["email"]'::jsonb;
    END IF;
    IF send_text THEN
        INSERT INTO internal.outbox (channel, recipient, kind, body)
        VALUES ('sms', to_phone, 'package_arrival', what || ' Parcel id: ' || p.id);
        used := used || '["text"]'::jsonb;
    END IF;

    IF to_email <> '' THEN
        INSERT INTO public.resident_notifications
            (organization_id, recipient_user_id, resident_id, package_id, type, title, body, title_es, body_es)
        SELECT org, m.user_id, p.resident_id, p.id, 'package_arrival', 'New parcel at the front desk', what,
               'Nuevo paquete en recepción', what_es
        FROM public.organization_members m
        JOIN auth.users u ON u.id = m.user_id
        WHERE m.organization_id = org AND m.status = 'active' AND lower(btrim(u.email)) = lower(to_email);
    END IF;

    IF wanted = 'none' THEN
        outcome := 'Not Sent';
        reply_text := 'The resident asked not to be notified by email or text.';
    ELSIF jsonb_array_length(used) = 0 THEN
        outcome := 'Failed';
        reply_text := CASE wanted WHEN 'email' THEN 'No email address is on file for this resident.'
                               WHEN 'text' THEN 'No phone number is on file for this resident.'
                               ELSE 'No email address or phone number is on file for this resident.' END;
    ELSE
        outcome := 'Sent';
        reply_text := 'Resident notified by ' || CASE WHEN send_email AND send_text THEN 'email and text message'
                                                   WHEN send_email THEN 'email' ELSE 'text message' END || '.';
    END IF;
    UPDATE public.packages SET notification_status = outcome,
                               notification_error = CASE WHEN outcome = 'Sent' THEN '' ELSE reply_text END,
                               arrival_notice = CASE WHEN jsonb_array_length(used) > 0
                                   THEN jsonb_build_object('status', outcome, 'message', reply_text,
                                                           'channels', used) END
        WHERE id = p.id;
    RETURN jsonb_build_object('status', outcome, 'message', reply_text, 'channels', used);
END $$;

GRANT EXECUTE ON FUNCTION internal.is_front_desk_staff(uuid, uuid) TO authenticated, service_role;

------------------------------------------------------------------------------------------------
-- Staff assignment e-mails: when a request's assigned_to becomes an active member of its
-- organization (a new row or a changed assignee), the schema e-mails that member (through
-- internal.outbox) and records the attempt here. Staff levels read their organization's rows;
-- nobody writes them but the schema.
------------------------------------------------------------------------------------------------

CREATE TABLE public.work_order_assignment_emails (
    id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    organization_id uuid NOT NULL REFERENCES public.organizations (id) ON DELETE CASCADE,
    work_order_id uuid NOT NULL REFERENCES public.work_orders (id) ON DELETE CASCADE,
    assignee_user_id uuid NOT NULL,
    recipient text NOT NULL DEFAULT '',
    status text NOT NULL DEFAULT 'Pending',
    error text,
    sent_at timestamptz,
    created_at timestamptz NOT NULL DEFAULT clock_timestamp()
);
CREATE INDEX work_order_assignment_emails_order_idx
    ON public.work_order_assignment_emails (organization_id, work_order_id, created_at DESC);

-- SECURITY DEFINER: the writer of the request may not write e-mail rows or the outbox itself.
CREATE FUNCTION internal.email_work_order_assignee() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    to_email text;
    number text;
    place text;
BEGIN
    IF NEW.assigned_to IS NULL OR (TG_OP = 'UPDATE' AND NEW.assigned_to IS NOT DISTINCT FROM OLD.assigned_to) THEN
        RETURN NULL;
    END IF;
    IF NOT EXISTS (SELECT 1 FROM public.organization_members m
                   WHERE m.organization_id = NEW.organization_id AND m.user_id = NEW.assigned_to
                     AND m.status = 'active') THEN
        RETURN NULL;
    END IF;
    SELECT btrim(coalesce(u.email, '')) INTO to_email FROM auth.users u WHERE u.id = NEW.assigned_to;
    to_email := coalesce(to_email, '');
    IF to_email = '' THEN
        INSERT INTO public.work_order_assignment_emails
            (organization_id, work_order_id, assignee_user_id, recipient, status, error)
        VALUES (NEW.organization_id, NEW.id, NEW.assigned_to, '', 'Failed',
                'No email address is on file for this company member.');
        RETURN NULL;
    END IF;
    number := coalesce(nullif(btrim(NEW.request_number), ''), NEW.client_record_id);
    place := CASE WHEN NEW.request_location_type = 'Common Area'
                  THEN 'Common Area' || coalesce(' | ' || nullif(btrim(NEW.common_area), ''), '')
                  ELSE 'Apartment ' || coalesce(nullif(btrim(NEW.apartment_number_snapshot), ''), 'not assigned') END;
    INSERT INTO internal.outbox (channel, recipient, kind, subject, body)
    VALUES ('email', to_email, 'work_order_assignment',
            'Service request ' || number || ' assigned to you',
            'You were assigned service request ' || number || ': ' || coalesce(NEW.title, '') || E'.\n'
            || 'Location: ' || place || E'.\nPriority: ' || coalesce(NEW.priority, 'Medium')
            || E'.\nRequest id: ' || NEW.client_record_id);
    INSERT INTO public.work_order_assignment_emails
        (organization_id, work_order_id, assignee_user_id, recipient, status, sent_at)
    VALUES (NEW.organization_id, NEW.id, NEW.assigned_to, to_email, 'Sent', now());
    RETURN NULL;
END $$;

CREATE TRIGGER email_work_order_assignee AFTER INSERT OR UPDATE OF assigned_to ON public.work_orders
    FOR EACH ROW EXECUTE FUNCTION internal.email_work_order_assignee();

ALTER TABLE public.work_order_assignment_emails ENABLE ROW LEVEL SECURITY;
CREATE POLICY work_order_assignment_emails_read ON public.work_order_assignment_emails FOR SELECT TO authenticated
    USING (organization_id IN (SELECT internal.staff_organizations()));
GRANT SELECT ON public.work_order_assignment_emails TO authenticated, service_role;

------------------------------------------------------------------------------------------------
-- Amenities and their reservations (cloud only). Managers keep the amenity list (a name once
-- per organization, ignoring case and surrounding blanks: 23505); managers, front desk staff and
-- resident accounts read it. Managers and front desk staff read, book and cancel every
-- reservation of their organization; a resident account (an active member at no staff level)
-- those of its own directory resident, linked by sign-in e-mail: it books as itself with the
-- status "confirmed" and its only change is to "cancelled" (42501). Maintenance staff reach
-- neither table. Two confirmed reservations of one amenity never overlap (23P01). Nothing is
-- deleted by clients.
------------------------------------------------------------------------------------------------

CREATE EXTENSION IF NOT EXISTS btree_gist WITH SCHEMA extensions;

-- The directory residents of the organization whose e-mail is the signed-in user's sign-in
-- e-mail (ignoring case and surrounding blanks); none for a user who is no active member.
CREATE OR REPLACE FUNCTION public.own_resident_ids(p_organization uuid) RETURNS SETOF uuid
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public AS $$
    SELECT r.id FROM public.residents r
    WHERE r.organization_id = p_organization AND internal.is_org_member(p_organization)
      AND lower(btrim(coalesce(r.email, ''))) = lower(btrim(coalesce((SELECT u.email FROM auth.users u WHERE u.id = auth.uid()), '')))
      AND btrim(coalesce(r.email, '')) <> ''
$$;
GRANT EXECUTE ON FUNCTION public.own_resident_ids(uuid) TO authenticated, service_role;

-- The caller's level in the organization as the application maps roles: 'manager',
-- 'maintenance', 'front_desk', 'resident' (any other role of an active member), or NULL for
-- no active membership.
CREATE FUNCTION internal.amenity_level(org uuid) RETURNS text
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT CASE
               WHEN bool_or(lower(btrim(m.role)) IN ('owner', 'admin', 'manager')) THEN 'manager'
               WHEN bool_or(lower(btrim(m.role)) IN ('technician', 'inspector', 'maintenance_staff')) THEN 'maintenance'
               WHEN bool_or(lower(btrim(m.role)) IN ('front_desk', 'concierge')) THEN 'front_desk'
               WHEN count(*) > 0 THEN 'resident'
           END
    FROM public.organization_members m
    WHERE m.organization_id = org AND m.user_id = auth.uid() AND m.status = 'active'
$$;

-- The organizations where the caller's level is one of `levels`, for row rules as a set read once
-- per statement (see internal.staff_organizations).
CREATE FUNCTION internal.amenity_organizations(levels text[]) RETURNS SETOF uuid
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT m.organization_id FROM public.organization_members m
    WHERE m.user_id = auth.uid() AND internal.amenity_level(m.organization_id) = ANY (levels)
$$;

CREATE FUNCTION internal.is_own_resident(org uuid, resident uuid) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT resident IS NOT NULL AND resident IN (SELECT public.own_resident_ids(org))
$$;

CREATE FUNCTION internal.is_org_resident(org uuid, resident uuid) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT EXISTS (SELECT 1 FROM public.residents r WHERE r.id = resident AND r.organization_id = org)
$$;

GRANT EXECUTE ON FUNCTION internal.amenity_level(uuid), internal.amenity_organizations(text[]),
    internal.is_own_resident(uuid, uuid),
    internal.is_org_resident(uuid, uuid) TO authenticated, service_role;

CREATE TABLE public.organization_amenities (
    id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    organization_id uuid NOT NULL REFERENCES public.organizations (id) ON DELETE CASCADE,
    name text NOT NULL,
    description text,
    is_active boolean DEFAULT true,
    created_at timestamptz NOT NULL DEFAULT now(),
    updated_at timestamptz NOT NULL DEFAULT now(),
    CONSTRAINT organization_amenities_organization_id_id_key UNIQUE (organization_id, id)
);
CREATE UNIQUE INDEX organization_amenities_name_key
    ON public.organization_amenities (organization_id, lower(btrim(name)));

-- A reservation's amenity belongs to its organization (the composite key), so does its resident.
CREATE TABLE public.amenity_reservations (
    id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    organization_id uuid NOT NULL REFERENCES public.organizations (id) ON DELETE CASCADE,
    amenity_id uuid NOT NULL,
    resident_id uuid NOT NULL REFERENCES public.residents (id) ON DELETE CASCADE,
    booked_by_user_id uuid REFERENCES auth.users (id) ON DELETE SET NULL,
    starts_at timestamptz NOT NULL,
    ends_at timestamptz NOT NULL,
    status text NOT NULL DEFAULT 'confirmed' CHECK (status IN ('confirmed', 'cancelled')),
    notes text NOT NULL DEFAULT '',
    created_at timestamptz NOT NULL DEFAULT now(),
    updated_at timestamptz NOT NULL DEFAULT now(),
    CONSTRAINT amenity_reservations_amenity_fkey FOREIGN KEY (organization_id, amenity_id)
        REFERENCES public.organization_amenities (organization_id, id) ON DELETE CASCADE,
    -- The booking screens offer up to 4 hours; a day is the most any client may hold (23514).
    CONSTRAINT amenity_reservations_time_check CHECK (ends_at > starts_at AND ends_at <= starts_at + interval '1 day'),
    CONSTRAINT amenity_reservations_no_overlap EXCLUDE USING gist (
        amenity_id WITH =, tstzrange(starts_at, ends_at, '[)') WITH &&) WHERE (status = 'confirmed')
);
CREATE INDEX amenity_reservations_window_idx ON public.amenity_reservations (organization_id, starts_at);

-- What rules alone cannot tell (they see no old row): a reservation stays in its organization,
-- and a resident account changes nothing but the status, to "cancelled". Requests of the server
-- itself (no user) pass.
CREATE FUNCTION internal.guard_amenity_reservation() RETURNS trigger
LANGUAGE plpgsql SET search_path = public, pg_temp AS $$
BEGIN
    IF auth.uid() IS NULL THEN
        RETURN NEW;
    END IF;
    IF NEW.organization_id IS DISTINCT FROM OLD.organization_id THEN
        RAISE EXCEPTION 'A reservation cannot move to another organization' USING ERRCODE = '42501';
    END IF;
    IF internal.amenity_level(OLD.organization_id) = 'resident'
       AND ((to_jsonb(NEW) - 'status' - 'updated_at') IS DISTINCT FROM (to_jsonb(OLD) - 'status' - 'updated_at')
            OR NEW.status <> 'cancelled') THEN
        RAISE EXCEPTION 'A resident can only cancel a reservation' USING ERRCODE = '42501';
    END IF;
    RETURN NEW;
END $$;

CREATE TRIGGER guard_amenity_reservation BEFORE UPDATE ON public.amenity_reservations
    FOR EACH ROW EXECUTE FUNCTION internal.guard_amenity_reservation();
CREATE TRIGGER touch_updated_at BEFORE UPDATE ON public.amenity_reservations
    FOR EACH ROW EXECUTE FUNCTION internal.touch_updated_at();
CREATE TRIGGER touch_updated_at BEFORE UPDATE ON public.organization_amenities
    FOR EACH ROW EXECUTE FUNCTION internal.touch_updated_at();
SELECT internal.enable_realtime('public.organization_amenities');
SELECT internal.enable_realtime('public.amenity_reservations');

ALTER TABLE public.organization_amenities ENABLE ROW LEVEL SECURITY;
CREATE POLICY organization_amenities_read ON public.organization_amenities FOR SELECT TO authenticated
    USING (organization_id IN (SELECT internal.amenity_organizations(ARRAY['manager', 'front_desk', 'resident'])));
CREATE POLICY organization_amenities_insert ON public.organization_amenities FOR INSERT TO authenticated
    WITH CHECK (organization_id IN (SELECT internal.amenity_organizations(ARRAY['manager'])));
CREATE POLICY organization_amenities_update ON public.organization_amenities FOR UPDATE TO authenticated
    USING (organization_id IN (SELECT internal.amenity_organizations(ARRAY['manager'])))
    WITH CHECK (organization_id IN (SELECT internal.amenity_organizations(ARRAY['manager'])));

ALTER TABLE public.amenity_reservations ENABLE ROW LEVEL SECURITY;
CREATE POLICY amenity_reservations_read ON public.amenity_reservations FOR SELECT TO authenticated
    USING (organization_id IN (SELECT internal.amenity_organizations(ARRAY['manager', 'front_desk']))
           OR (organization_id IN (SELECT internal.amenity_organizations(ARRAY['resident']))
               AND internal.is_own_resident(organization_id, resident_id)));
CREATE POLICY amenity_reservations_insert ON public.amenity_reservations FOR INSERT TO authenticated
    WITH CHECK (booked_by_user_id = auth.uid() AND internal.is_org_resident(organization_id, resident_id)
                AND (organization_id IN (SELECT internal.amenity_organizations(ARRAY['manager', 'front_desk']))
                     OR (organization_id IN (SELECT internal.amenity_organizations(ARRAY['resident'])) AND status = 'confirmed'
                         AND internal.is_own_resident(organization_id, resident_id))));
CREATE POLICY amenity_reservations_update ON public.amenity_reservations FOR UPDATE TO authenticated
    USING (organization_id IN (SELECT internal.amenity_organizations(ARRAY['manager', 'front_desk']))
           OR (organization_id IN (SELECT internal.amenity_organizations(ARRAY['resident']))
               AND internal.is_own_resident(organization_id, resident_id)))
    WITH CHECK (organization_id IN (SELECT internal.amenity_organizations(ARRAY['manager', 'front_desk']))
                OR (organization_id IN (SELECT internal.amenity_organizations(ARRAY['resident']))
                    AND internal.is_own_resident(organization_id, resident_id)));

-- The directory resident of the signed-in account, one row per linked resident of each of its
-- active organizations; no other account's link is visible.
CREATE VIEW public.resident_accounts AS
    SELECT m.organization_id, m.user_id, own.id AS resident_id
    FROM public.organization_members m
    CROSS JOIN LATERAL public.own_resident_ids(m.organization_id) AS own(id)
    WHERE m.user_id = auth.uid() AND m.status = 'active';

------------------------------------------------------------------------------------------------
-- Signed parcel handover (server function parcel_handover, functions_service.cpp, and the
-- signing page under /handover/<token>). A session is opened by front desk staff for one
-- parcel; its token is shown to a tablet or phone as a link valid for 15 minutes, and only its
-- SHA-256 is kept; opening a new session for the parcel cancels its earlier unfinished ones.
-- The first signature to reach a session stays on it; finalize turns the signed session into a
-- receipt, marks the parcel picked up and queues the pickup e-mail.
-- Clients reach neither table directly but through the function; staff read their receipts.
------------------------------------------------------------------------------------------------

CREATE TABLE public.parcel_handover_sessions (
    id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    organization_id uuid NOT NULL REFERENCES public.organizations (id) ON DELETE CASCADE,
    package_id text NOT NULL REFERENCES public.packages (id) ON DELETE CASCADE,
    token_sha256 text NOT NULL UNIQUE,
    state text NOT NULL DEFAULT 'Open' CHECK (state IN ('Open', 'Signed', 'Completed', 'Cancelled')),
    created_by uuid REFERENCES auth.users (id) ON DELETE SET NULL,
    created_at timestamptz NOT NULL DEFAULT now(),
    expires_at timestamptz NOT NULL,
    recipient_name text,
    signature_png bytea,
    acknowledged boolean NOT NULL DEFAULT false,
    input_method text,
    signed_at timestamptz,
    closed_at timestamptz
);
CREATE INDEX parcel_handover_sessions_package_idx ON public.parcel_handover_sessions (package_id);
ALTER TABLE public.parcel_handover_sessions ENABLE ROW LEVEL SECURITY;

CREATE TABLE public.parcel_receipts (
    id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    organization_id uuid NOT NULL REFERENCES public.organizations (id) ON DELETE CASCADE,
    package_id text NOT NULL UNIQUE REFERENCES public.packages (id) ON DELETE CASCADE,
    session_id uuid REFERENCES public.parcel_handover_sessions (id) ON DELETE SET NULL,
    package_snapshot jsonb NOT NULL,
    recipient_name text NOT NULL,
    staff_user_id uuid REFERENCES auth.users (id) ON DELETE SET NULL,
    staff_name text NOT NULL,
    signed_at timestamptz NOT NULL,
    handed_over_at timestamptz NOT NULL DEFAULT now(),
    consent_text text NOT NULL,
    signature_png bytea NOT NULL,
    signature_sha256 text NOT NULL,
    input_method text NOT NULL,
    pickup_notification jsonb,
    created_at timestamptz NOT NULL DEFAULT now()
);
ALTER TABLE public.parcel_receipts ENABLE ROW LEVEL SECURITY;
CREATE POLICY parcel_receipts_staff_read ON public.parcel_receipts FOR SELECT TO authenticated
    USING (organization_id IN (SELECT internal.staff_organizations()));

CREATE FUNCTION internal.handover_refuse(message text) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
    RAISE EXCEPTION '%', message USING ERRCODE = 'P0001';
END $$;

-- Whether the parcel was handed over with a signed receipt.
CREATE FUNCTION internal.handed_over(package text) RETURNS boolean
LANGUAGE sql STABLE SET search_path = public, pg_temp AS $$
    SELECT EXISTS (SELECT 1 FROM public.packages p
                   WHERE p.id = package AND btrim(coalesce(p.signed_receipt_id, '')) <> '')
$$;

-- What the recipient acknowledges, kept on every receipt.
CREATE FUNCTION internal.handover_consent_text() RETURNS text
LANGUAGE sql IMMUTABLE AS $$ SELECT 'I acknowledge receiving the parcel shown above.'::text $$;

-- One signature for the session of that token: the first one stays. The reply tells whether
-- this one was stored. The caller has checked that the picture is a PNG within the size cap;
-- caller and org are given for a signed-in caller (the desktop), null for the signing page.
-- The 15 minutes bound the link: a signature taken at the desk, in person, is taken later too.
-- A parcel handed over through another session takes no signature on this one.
CREATE FUNCTION internal.parcel_handover_submit(token text, name text, png_base64 text, ack boolean,
                                                method text, caller uuid DEFAULT NULL, org uuid DEFAULT NULL)
RETURNS jsonb
LANGUAGE plpgsql SET search_path = public, pg_temp AS $$
DECLARE
    s public.parcel_handover_sessions;
    clean text := btrim(coalesce(name, ''));
BEGIN
    SELECT * INTO s FROM public.parcel_handover_sessions
        WHERE token_sha256 = encode(sha256(convert_to(coalesce(token, ''), 'UTF8')), 'hex') FOR UPDATE;
    IF NOT FOUND THEN
        PERFORM internal.handover_refuse('This signing link is not valid.');
    END IF;
    -- From the desktop (a signed-in caller): only staff of the session's organization.
    IF caller IS NOT NULL AND (s.organization_id IS DISTINCT FROM org
                               OR NOT internal.is_front_desk_staff(s.organization_id, caller)) THEN
        PERFORM internal.handover_refuse('Only front desk staff of this organization can hand over parcels.');
    END IF;
    IF s.state = 'Completed' THEN
        PERFORM internal.handover_refuse('This handover is already finished.');
    END IF;
    IF internal.handed_over(s.package_id) THEN
        PERFORM internal.handover_refuse('This parcel was already handed over.');
    END IF;
    IF s.state = 'Cancelled' THEN
        PERFORM internal.handover_refuse('This handover is already finished.');
    END IF;
    IF s.state = 'Signed' THEN
        RETURN jsonb_build_object('state', s.state, 'stored', false);
    END IF;
    IF s.expires_at <= now() AND caller IS NULL THEN
        PERFORM internal.handover_refuse('This signing link has expired.');
    END IF;
    IF char_length(clean) < 2 OR char_length(clean) > 120 THEN
        PERFORM internal.handover_refuse('Enter the recipient''s full name (2 to 120 characters).');
    END IF;
    IF ack IS NOT TRUE THEN
        PERFORM internal.handover_refuse('The recipient must acknowledge receiving the parcel.');
    END IF;
    IF method IS NULL OR method NOT IN ('touch', 'tablet', 'topaz') THEN
        PERFORM internal.handover_refuse('Unknown input method.');
    END IF;
    UPDATE public.parcel_handover_sessions
        SET state = 'Signed', recipient_name = clean, signature_png = decode(png_base64, 'base64'),
            acknowledged = true, input_method = method, signed_at = now()
        WHERE id = s.id;
    RETURN jsonb_build_object('state', 'Signed', 'stored', true);
END $$;

-- The parcel and state a signing page shows for a token; null for an unknown token. A session
-- of a parcel handed over through another one is "HandedOver".
CREATE FUNCTION internal.parcel_handover_page(token text) RETURNS jsonb
LANGUAGE sql STABLE SET search_path = public, pg_temp AS $$
    SELECT jsonb_build_object(
               'state', CASE WHEN s.state <> 'Completed' AND btrim(coalesce(p.signed_receipt_id, '')) <> ''
                             THEN 'HandedOver'
                             WHEN s.state = 'Open' AND s.expires_at <= now() THEN 'Expired' ELSE s.state END,
               'carrier', coalesce(p.carrier, ''), 'tracking_number', coalesce(p.barcode, ''),
               'apartment', coalesce(p.apartment_number, ''), 'resident', coalesce(p.resident_name, ''),
               'consent_text', internal.handover_consent_text())
    FROM public.parcel_handover_sessions s JOIN public.packages p ON p.id = s.package_id
    WHERE s.token_sha256 = encode(sha256(convert_to(coalesce(token, ''), 'UTF8')), 'hex')
$$;

-- create, status, finalize, cancel and receipt for a signed-in caller, who must be front desk
-- staff of the organization. link_base: the signing page's address up to the token.
CREATE FUNCTION internal.parcel_handover(caller uuid, org uuid, action text, payload jsonb, link_base text)
RETURNS jsonb
LANGUAGE plpgsql SET search_path = public, pg_temp AS $$
DECLARE
    p public.packages;
    s public.parcel_handover_sessions;
    r public.parcel_receipts;
    token text;
    staff text;
    mail text;
    note jsonb;
    receipt_id uuid;
BEGIN
    IF org IS NULL OR NOT internal.is_front_desk_staff(org, caller) THEN
        PERFORM internal.handover_refuse('Only front desk staff of this organization can hand over parcels.');
    END IF;

    IF action IN ('create', 'receipt') THEN
        SELECT * INTO p FROM public.packages
            WHERE id = payload ->> 'package_id' AND organization_id = org FOR UPDATE;
        IF NOT FOUND THEN
            PERFORM internal.handover_refuse('This parcel is not in the cloud yet.');
        END IF;
        IF action = 'receipt' THEN
            SELECT * INTO r FROM public.parcel_receipts WHERE package_id = p.id;
            IF NOT FOUND THEN
                PERFORM internal.handover_refuse('No signed receipt was found for this parcel.');
            END IF;
            RETURN jsonb_build_object(
                'id', r.id, 'package_snapshot', r.package_snapshot, 'recipient_name', r.recipient_name,
                'staff_name', r.staff_name,
                'signed_at', to_char(r.signed_at AT TIME ZONE 'UTC', 'YYYY-MM-DD"T"HH24:MI:SS.US"Z"'),
                'handed_over_at', to_char(r.handed_over_at AT TIME ZONE 'UTC', 'YYYY-MM-DD"T"HH24:MI:SS.US"Z"'),
                'consent_text', r.consent_text, 'signature_png', translate(encode(r.signature_png, 'base64'), E'\n', ''),
                'signature_sha256', r.signature_sha256, 'input_method', r.input_method,
                'pickup_notification', r.pickup_notification);
        END IF;
        IF btrim(coalesce(p.signed_receipt_id, '')) <> '' THEN
            PERFORM internal.handover_refuse('This parcel was already handed over.');
        END IF;
        -- A newer session replaces the parcel's earlier ones: their links stop taking signatures.
        UPDATE public.parcel_handover_sessions SET state = 'Cancelled', closed_at = coalesce(closed_at, now())
            WHERE package_id = p.id AND state IN ('Open', 'Signed');
        token := replace(gen_random_uuid()::text, '-', '') || replace(gen_random_uuid()::text, '-', '');
        INSERT INTO public.parcel_handover_sessions (organization_id, package_id, token_sha256, created_by, expires_at)
            VALUES (org, p.id, encode(sha256(convert_to(token, 'UTF8')), 'hex'), caller, now() + interval '15 minutes')
            RETURNING * INTO s;
        RETURN jsonb_build_object('id', s.id, 'url', link_base || token, 'token', token, 'state', s.state,
                                  'expires_at', to_char(s.expires_at AT TIME ZONE 'UTC', 'YYYY-MM-DD"T"HH24:MI:SS"Z"'));
    END IF;

    IF action NOT IN ('status', 'finalize', 'cancel') THEN
        PERFORM internal.handover_refuse('Unknown handover action.');
    END IF;
    IF coalesce(payload ->> 'session_id', '') !~* '^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$' THEN
        PERFORM internal.handover_refuse('This handover session was not found.');
    END IF;
    SELECT * INTO s FROM public.parcel_handover_sessions
        WHERE id = (payload ->> 'session_id')::uuid AND organization_id = org FOR UPDATE;
    IF NOT FOUND THEN
        PERFORM internal.handover_refuse('This handover session was not found.');
    END IF;

    IF action = 'status' THEN
        RETURN jsonb_build_object(
            'id', s.id,
            'state', CASE WHEN s.state = 'Open' AND s.expires_at <= now() THEN 'Expired' ELSE s.state END,
            'recipient_name', s.recipient_name,
            'signature_png', CASE WHEN s.signature_png IS NULL THEN NULL ELSE translate(encode(s.signature_png, 'base64'), E'\n', '') END,
            'input_method', s.input_method);
    END IF;

    IF action = 'cancel' THEN
        IF s.state = 'Completed' THEN
            PERFORM internal.handover_refuse('This handover is already finished.');
        END IF;
        UPDATE public.parcel_handover_sessions SET state = 'Cancelled', closed_at = coalesce(closed_at, now())
            WHERE id = s.id;
        RETURN jsonb_build_object('id', s.id, 'state', 'Cancelled');
    END IF;

    -- finalize
    IF s.state <> 'Signed' THEN
        PERFORM internal.handover_refuse(CASE s.state WHEN 'Open' THEN 'The recipient has not signed yet.'
                                                      ELSE 'This handover is already finished.' END);
    END IF;
    SELECT * INTO p FROM public.packages WHERE id = s.package_id FOR UPDATE;
    IF btrim(coalesce(p.signed_receipt_id, '')) <> '' THEN
        PERFORM internal.handover_refuse('This parcel was already handed over.');
    END IF;
    SELECT coalesce(nullif(btrim(pr.full_name), ''), nullif(btrim(u.email), ''), 'Staff')
        INTO staff FROM auth.users u LEFT JOIN public.profiles pr ON pr.id = u.id WHERE u.id = caller;
    mail := btrim(coalesce(p.resident_email, ''));
    IF mail <> '' THEN
        INSERT INTO internal.outbox (channel, recipient, kind, subject, body)
        VALUES ('email', mail, 'package_pickup', 'Your parcel was picked up',
                'A parcel' || coalesce(' from ' || nullif(btrim(p.carrier), ''), '')
                || coalesce(' (' || nullif(btrim(p.barcode), '') || ')', '')
                || ' was picked up at the front desk by ' || s.recipient_name || E'.\nParcel id: ' || p.id);
        note := jsonb_build_object('status', 'Sent', 'error', NULL);
    ELSE
        note := jsonb_build_object('status', 'Not Sent', 'error', 'No email address is on file for this resident.');
    END IF;
    INSERT INTO public.parcel_receipts
        (organization_id, package_id, session_id, package_snapshot, recipient_name, staff_user_id, staff_name,
         signed_at, consent_text, signature_png, signature_sha256, input_method, pickup_notification)
    VALUES (org, p.id, s.id,
            jsonb_build_object('carrier', coalesce(p.carrier, ''), 'tracking_number', coalesce(p.barcode, ''),
                               'apartment', coalesce(p.apartment_number, ''), 'resident', coalesce(p.resident_name, '')),
            s.recipient_name, caller, staff, s.signed_at, internal.handover_consent_text(), s.signature_png,
            encode(sha256(s.signature_png), 'hex'), s.input_method, note)
    RETURNING id INTO receipt_id;
    UPDATE public.packages SET status = 'Picked Up', picked_up_at = now(), picked_up_by = s.recipient_name,
                               signed_receipt_id = receipt_id::text
        WHERE id = p.id;
    UPDATE public.parcel_handover_sessions SET state = 'Completed', closed_at = now() WHERE id = s.id;
    RETURN jsonb_build_object('id', s.id, 'state', 'Completed', 'receipt_id', receipt_id);
END $$;

------------------------------------------------------------------------------------------------
-- Resident accounts and the directory: an active member at no staff level (see
-- internal.is_work_order_staff) reads, of buildings, apartments and residents, only its own
-- resident row (the one whose e-mail is its sign-in e-mail, ignoring case and surrounding
-- blanks), that resident's apartment and its building, and writes none of them. Restrictive, so
-- they narrow the member rules above; staff levels are unaffected.
------------------------------------------------------------------------------------------------

-- public.own_resident_ids (the amenities block above) links an account to its resident row.
CREATE POLICY residents_resident_reads_own ON public.residents AS RESTRICTIVE FOR SELECT TO authenticated
    USING (organization_id IN (SELECT internal.staff_organizations())
           OR id IN (SELECT public.own_resident_ids(organization_id)));
-- Policies reach the other directory tables only through these (they read past the rules), so
-- no rule of one table expands another's: apartments and buildings already check each other.
CREATE FUNCTION internal.is_own_apartment(org uuid, apartment uuid) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT EXISTS (SELECT 1 FROM public.residents r
                   WHERE r.apartment_id = apartment AND r.id IN (SELECT public.own_resident_ids(org)))
$$;
CREATE FUNCTION internal.is_own_building(org uuid, building uuid) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT EXISTS (SELECT 1 FROM public.residents r
                   LEFT JOIN public.apartments a ON a.id = r.apartment_id
                   WHERE r.id IN (SELECT public.own_resident_ids(org))
                     AND (r.building_id = building OR a.building_id = building))
$$;
GRANT EXECUTE ON FUNCTION internal.is_own_apartment(uuid, uuid), internal.is_own_building(uuid, uuid)
    TO authenticated, service_role;

CREATE POLICY apartments_resident_reads_own ON public.apartments AS RESTRICTIVE FOR SELECT TO authenticated
    USING (organization_id IN (SELECT internal.staff_organizations())
           OR internal.is_own_apartment(organization_id, id));
CREATE POLICY buildings_resident_reads_own ON public.buildings AS RESTRICTIVE FOR SELECT TO authenticated
    USING (organization_id IN (SELECT internal.staff_organizations())
           OR internal.is_own_building(organization_id, id));

-- A resident account that could write the directory could link itself to any apartment.
CREATE POLICY residents_staff_insert ON public.residents AS RESTRICTIVE FOR INSERT TO authenticated
    WITH CHECK (organization_id IN (SELECT internal.staff_organizations()));
CREATE POLICY residents_staff_update ON public.residents AS RESTRICTIVE FOR UPDATE TO authenticated
    USING (organization_id IN (SELECT internal.staff_organizations()))
    WITH CHECK (organization_id IN (SELECT internal.staff_organizations()));
CREATE POLICY residents_staff_delete ON public.residents AS RESTRICTIVE FOR DELETE TO authenticated
    USING (organization_id IN (SELECT internal.staff_organizations()));
CREATE POLICY buildings_staff_insert ON public.buildings AS RESTRICTIVE FOR INSERT TO authenticated
    WITH CHECK (organization_id IN (SELECT internal.staff_organizations()));
CREATE POLICY buildings_staff_update ON public.buildings AS RESTRICTIVE FOR UPDATE TO authenticated
    USING (organization_id IN (SELECT internal.staff_organizations()))
    WITH CHECK (organization_id IN (SELECT internal.staff_organizations()));
CREATE POLICY buildings_staff_delete ON public.buildings AS RESTRICTIVE FOR DELETE TO authenticated
    USING (organization_id IN (SELECT internal.staff_organizations()));
CREATE POLICY apartments_staff_insert ON public.apartments AS RESTRICTIVE FOR INSERT TO authenticated
    WITH CHECK (organization_id IN (SELECT internal.staff_organizations()));
CREATE POLICY apartments_staff_update ON public.apartments AS RESTRICTIVE FOR UPDATE TO authenticated
    USING (organization_id IN (SELECT internal.staff_organizations()))
    WITH CHECK (organization_id IN (SELECT internal.staff_organizations()));
CREATE POLICY apartments_staff_delete ON public.apartments AS RESTRICTIVE FOR DELETE TO authenticated
    USING (organization_id IN (SELECT internal.staff_organizations()));

-- Of the stored objects, a resident account reads those of its own building (the company logo
-- its shell shows) and writes none.
CREATE FUNCTION internal.is_own_building_object(object_name text) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT split_part(object_name, '/', 2) = 'buildings' AND EXISTS (
        SELECT 1 FROM public.organization_members m
        JOIN public.buildings b ON b.organization_id = m.organization_id
        WHERE m.organization_id::text = split_part(object_name, '/', 1)
          AND b.id::text = split_part(object_name, '/', 3)
          AND m.user_id = auth.uid() AND m.status = 'active'
          AND internal.is_own_building(m.organization_id, b.id))
$$;
GRANT EXECUTE ON FUNCTION internal.is_own_building_object(text) TO authenticated, service_role;
CREATE POLICY objects_resident_reads_own_building ON storage.objects FOR SELECT TO authenticated
    USING (bucket_id = 'organization-assets' AND internal.is_own_building_object(name));

------------------------------------------------------------------------------------------------
-- Staff schedule (cloud only): the roster of named staff without a sign-in of their own, their
-- pictures under "<org>/staff-avatars/" in "organization-assets", and the dated entries, each of
-- one roster person or one company member. Active staff of the organization (every level but
-- the resident level) read both tables and the pictures; only the manager level (owner, admin,
-- manager) writes them. An entry's roster person belongs to the entry's organization.
------------------------------------------------------------------------------------------------

CREATE TABLE public.maintenance_staff_roster (
    id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    organization_id uuid NOT NULL REFERENCES public.organizations (id) ON DELETE CASCADE,
    name text NOT NULL,
    position text NOT NULL,
    color_hex text,
    phone text,
    birthday date,
    photo_path text,
    active boolean NOT NULL DEFAULT true,
    created_at timestamptz NOT NULL DEFAULT now(),
    updated_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX maintenance_staff_roster_org_idx ON public.maintenance_staff_roster (organization_id, position);

CREATE TABLE public.maintenance_schedules (
    id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    organization_id uuid NOT NULL REFERENCES public.organizations (id) ON DELETE CASCADE,
    staff_user_id uuid,
    roster_staff_id uuid,
    schedule_date date NOT NULL,
    start_time time,
    end_time time,
    schedule_type text,
    status text,
    position text,
    notes text,
    created_by uuid REFERENCES auth.users (id) ON DELETE SET NULL,
    created_at timestamptz NOT NULL DEFAULT now(),
    updated_at timestamptz NOT NULL DEFAULT now(),
    CONSTRAINT maintenance_schedules_staff_user_id_profiles_fkey
        FOREIGN KEY (staff_user_id) REFERENCES public.profiles (id) ON DELETE SET NULL,
    CONSTRAINT maintenance_schedules_roster_staff_id_fkey
        FOREIGN KEY (roster_staff_id) REFERENCES public.maintenance_staff_roster (id) ON DELETE CASCADE
);
CREATE INDEX maintenance_schedules_week_idx ON public.maintenance_schedules (organization_id, schedule_date);

CREATE FUNCTION internal.is_org_roster(org uuid, roster uuid) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT roster IS NULL OR EXISTS (SELECT 1 FROM public.maintenance_staff_roster r
                                     WHERE r.id = roster AND r.organization_id = org)
$$;

-- Whether the caller manages the organization that the object path begins with.
CREATE FUNCTION internal.is_org_manager_path(object_name text) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT EXISTS (SELECT 1 FROM public.organization_members m
                   WHERE m.organization_id::text = split_part(object_name, '/', 1)
                     AND m.user_id = auth.uid() AND m.status = 'active'
                     AND lower(m.role) IN ('owner', 'admin', 'manager'))
$$;
GRANT EXECUTE ON FUNCTION internal.is_org_roster(uuid, uuid), internal.is_org_manager_path(text)
    TO authenticated, service_role;

CREATE TRIGGER touch_updated_at BEFORE UPDATE ON public.maintenance_staff_roster
    FOR EACH ROW EXECUTE FUNCTION internal.touch_updated_at();
CREATE TRIGGER touch_updated_at BEFORE UPDATE ON public.maintenance_schedules
    FOR EACH ROW EXECUTE FUNCTION internal.touch_updated_at();
SELECT internal.enable_realtime('public.maintenance_staff_roster');
SELECT internal.enable_realtime('public.maintenance_schedules');

ALTER TABLE public.maintenance_staff_roster ENABLE ROW LEVEL SECURITY;
CREATE POLICY maintenance_staff_roster_read ON public.maintenance_staff_roster FOR SELECT TO authenticated
    USING (organization_id IN (SELECT internal.staff_organizations()));
CREATE POLICY maintenance_staff_roster_insert ON public.maintenance_staff_roster FOR INSERT TO authenticated
    WITH CHECK (organization_id IN (SELECT internal.manager_organizations()));
CREATE POLICY maintenance_staff_roster_update ON public.maintenance_staff_roster FOR UPDATE TO authenticated
    USING (organization_id IN (SELECT internal.manager_organizations()))
    WITH CHECK (organization_id IN (SELECT internal.manager_organizations()));
CREATE POLICY maintenance_staff_roster_delete ON public.maintenance_staff_roster FOR DELETE TO authenticated
    USING (organization_id IN (SELECT internal.manager_organizations()));

ALTER TABLE public.maintenance_schedules ENABLE ROW LEVEL SECURITY;
CREATE POLICY maintenance_schedules_read ON public.maintenance_schedules FOR SELECT TO authenticated
    USING (organization_id IN (SELECT internal.staff_organizations()));
CREATE POLICY maintenance_schedules_insert ON public.maintenance_schedules FOR INSERT TO authenticated
    WITH CHECK (organization_id IN (SELECT internal.manager_organizations()) AND internal.is_org_roster(organization_id, roster_staff_id));
CREATE POLICY maintenance_schedules_update ON public.maintenance_schedules FOR UPDATE TO authenticated
    USING (organization_id IN (SELECT internal.manager_organizations()))
    WITH CHECK (organization_id IN (SELECT internal.manager_organizations()) AND internal.is_org_roster(organization_id, roster_staff_id));
CREATE POLICY maintenance_schedules_delete ON public.maintenance_schedules FOR DELETE TO authenticated
    USING (organization_id IN (SELECT internal.manager_organizations()));

-- Staff read the pictures through objects_staff; only managers write them (objects_writers below).

------------------------------------------------------------------------------------------------
-- Porter task plan (cloud only): the library of reusable tasks, their weekly placements (one
-- task on one weekday of one porter at one start time, every week) and the six porter names of
-- each organization. Active staff of the organization (every level but the resident level) read
-- the three tables; only the manager level writes them. A placement's task belongs to the
-- placement's organization; deleting a task takes its placements with it.
------------------------------------------------------------------------------------------------

CREATE TABLE public.maintenance_task_templates (
    id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    organization_id uuid NOT NULL REFERENCES public.organizations (id) ON DELETE CASCADE,
    title text NOT NULL CHECK (length(btrim(title)) BETWEEN 1 AND 150),
    details text NOT NULL DEFAULT '' CHECK (length(details) <= 2000),
    is_active boolean NOT NULL DEFAULT true,
    sort_order integer NOT NULL DEFAULT 0,
    created_by uuid REFERENCES auth.users (id) ON DELETE SET NULL,
    created_at timestamptz NOT NULL DEFAULT now(),
    updated_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX maintenance_task_templates_org_idx ON public.maintenance_task_templates (organization_id, title);

CREATE TABLE public.maintenance_recurring_tasks (
    id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    organization_id uuid NOT NULL REFERENCES public.organizations (id) ON DELETE CASCADE,
    weekday integer NOT NULL CHECK (weekday BETWEEN 1 AND 7),
    porter_number integer NOT NULL CHECK (porter_number BETWEEN 1 AND 6),
    task_template_id uuid NOT NULL,
    task_time time NOT NULL,
    sort_order integer NOT NULL DEFAULT 0,
    created_by uuid REFERENCES auth.users (id) ON DELETE SET NULL,
    created_at timestamptz NOT NULL DEFAULT now(),
    updated_at timestamptz NOT NULL DEFAULT now(),
    CONSTRAINT maintenance_recurring_tasks_task_template_id_fkey
        FOREIGN KEY (task_template_id) REFERENCES public.maintenance_task_templates (id) ON DELETE CASCADE
);
CREATE INDEX maintenance_recurring_tasks_porter_idx
    ON public.maintenance_recurring_tasks (organization_id, porter_number, weekday);

CREATE TABLE public.maintenance_porter_names (
    id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    organization_id uuid NOT NULL UNIQUE REFERENCES public.organizations (id) ON DELETE CASCADE,
    porter_names text[] NOT NULL,
    created_at timestamptz NOT NULL DEFAULT now(),
    updated_at timestamptz NOT NULL DEFAULT now()
);

CREATE FUNCTION internal.is_org_task_template(org uuid, template uuid) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT EXISTS (SELECT 1 FROM public.maintenance_task_templates t
                   WHERE t.id = template AND t.organization_id = org)
$$;
GRANT EXECUTE ON FUNCTION internal.is_org_task_template(uuid, uuid) TO authenticated, service_role;

CREATE TRIGGER touch_updated_at BEFORE UPDATE ON public.maintenance_task_templates
    FOR EACH ROW EXECUTE FUNCTION internal.touch_updated_at();
CREATE TRIGGER touch_updated_at BEFORE UPDATE ON public.maintenance_recurring_tasks
    FOR EACH ROW EXECUTE FUNCTION internal.touch_updated_at();
CREATE TRIGGER touch_updated_at BEFORE UPDATE ON public.maintenance_porter_names
    FOR EACH ROW EXECUTE FUNCTION internal.touch_updated_at();
SELECT internal.enable_realtime('public.maintenance_task_templates');
SELECT internal.enable_realtime('public.maintenance_recurring_tasks');
SELECT internal.enable_realtime('public.maintenance_porter_names');

ALTER TABLE public.maintenance_task_templates ENABLE ROW LEVEL SECURITY;
CREATE POLICY maintenance_task_templates_read ON public.maintenance_task_templates FOR SELECT TO authenticated
    USING (organization_id IN (SELECT internal.staff_organizations()));
CREATE POLICY maintenance_task_templates_insert ON public.maintenance_task_templates FOR INSERT TO authenticated
    WITH CHECK (organization_id IN (SELECT internal.manager_organizations()));
CREATE POLICY maintenance_task_templates_update ON public.maintenance_task_templates FOR UPDATE TO authenticated
    USING (organization_id IN (SELECT internal.manager_organizations()))
    WITH CHECK (organization_id IN (SELECT internal.manager_organizations()));
CREATE POLICY maintenance_task_templates_delete ON public.maintenance_task_templates FOR DELETE TO authenticated
    USING (organization_id IN (SELECT internal.manager_organizations()));

ALTER TABLE public.maintenance_recurring_tasks ENABLE ROW LEVEL SECURITY;
CREATE POLICY maintenance_recurring_tasks_read ON public.maintenance_recurring_tasks FOR SELECT TO authenticated
    USING (organization_id IN (SELECT internal.staff_organizations()));
CREATE POLICY maintenance_recurring_tasks_insert ON public.maintenance_recurring_tasks FOR INSERT TO authenticated
    WITH CHECK (organization_id IN (SELECT internal.manager_organizations())
                AND internal.is_org_task_template(organization_id, task_template_id));
CREATE POLICY maintenance_recurring_tasks_update ON public.maintenance_recurring_tasks FOR UPDATE TO authenticated
    USING (organization_id IN (SELECT internal.manager_organizations()))
    WITH CHECK (organization_id IN (SELECT internal.manager_organizations())
                AND internal.is_org_task_template(organization_id, task_template_id));
CREATE POLICY maintenance_recurring_tasks_delete ON public.maintenance_recurring_tasks FOR DELETE TO authenticated
    USING (organization_id IN (SELECT internal.manager_organizations()));

ALTER TABLE public.maintenance_porter_names ENABLE ROW LEVEL SECURITY;
CREATE POLICY maintenance_porter_names_read ON public.maintenance_porter_names FOR SELECT TO authenticated
    USING (organization_id IN (SELECT internal.staff_organizations()));
CREATE POLICY maintenance_porter_names_insert ON public.maintenance_porter_names FOR INSERT TO authenticated
    WITH CHECK (organization_id IN (SELECT internal.manager_organizations()));
CREATE POLICY maintenance_porter_names_update ON public.maintenance_porter_names FOR UPDATE TO authenticated
    USING (organization_id IN (SELECT internal.manager_organizations()))
    WITH CHECK (organization_id IN (SELECT internal.manager_organizations()));
CREATE POLICY maintenance_porter_names_delete ON public.maintenance_porter_names FOR DELETE TO authenticated
    USING (organization_id IN (SELECT internal.manager_organizations()));

------------------------------------------------------------------------------------------------
-- Privileges. anon reaches no table: without a signed-in user every table read or write is
-- refused (401). The rules above decide for authenticated; service_role bypasses them.
------------------------------------------------------------------------------------------------

GRANT USAGE ON SCHEMA public, storage TO anon, authenticated, service_role;
GRANT USAGE ON SCHEMA auth, internal TO anon, authenticated, service_role;
GRANT EXECUTE ON FUNCTION auth.uid(), auth.role(), auth.jwt() TO anon, authenticated, service_role;
GRANT EXECUTE ON FUNCTION internal.is_org_member(uuid), internal.is_org_manager(uuid),
    internal.is_staff_role(text), internal.is_org_staff(uuid), internal.is_org_staff_path(text),
    internal.is_staff_of_user(uuid), internal.member_organizations(),
    internal.staff_organizations(), internal.manager_organizations() TO authenticated, service_role;
GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO authenticated, service_role;
GRANT USAGE ON ALL SEQUENCES IN SCHEMA public TO authenticated, service_role;
GRANT SELECT ON storage.buckets TO anon, authenticated, service_role;
GRANT SELECT, INSERT, UPDATE, DELETE ON storage.objects TO authenticated, service_role;
GRANT EXECUTE ON FUNCTION public.accept_organization_invitation() TO authenticated, service_role;
GRANT EXECUTE ON FUNCTION public.list_org_staff_with_invite_emails(uuid) TO authenticated, service_role;

------------------------------------------------------------------------------------------------
-- Apartments added from the buildings screens: what the server itself refuses.
-- A second apartment of the same number in a building is refused by the unique key above
-- (23505); a resident account adding, changing or deleting one by the staff rules above (42501).
------------------------------------------------------------------------------------------------

-- No apartment is larger than 100,000 sq ft: a guard against a footage typed with extra digits.
ALTER TABLE public.apartments
    ADD CONSTRAINT apartments_square_footage_check CHECK (square_footage IS NULL OR square_footage <= 100000);

------------------------------------------------------------------------------------------------
-- Inventory: one inventory_items row per cleaning supply or tool, keyed for upserts by the
-- client's record id within the organization; its times are the client's (no touch trigger:
-- lists are ordered by the time of the change as the client made it). One inventory_photos row
-- per photo object, under "<org>/inventory/..." in the bucket "inspection-media". Staff levels
-- read and write their organization's rows; resident accounts and other roles reach none. The
-- inventory screens watch inventory_items.
------------------------------------------------------------------------------------------------

CREATE TABLE public.inventory_items (
    id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    organization_id uuid NOT NULL REFERENCES public.organizations (id) ON DELETE CASCADE,
    client_record_id text,
    inventory_type text DEFAULT 'Cleaning Supplies',
    name text DEFAULT '',
    description text,
    category text,
    brand text,
    model text,
    serial_number text,
    asset_tag text,
    quantity double precision DEFAULT 0,
    unit text,
    location text,
    status text,
    notes text,
    scanned_text text,
    created_by uuid,
    created_at timestamptz NOT NULL DEFAULT now(),
    updated_at timestamptz NOT NULL DEFAULT now(),
    CONSTRAINT inventory_items_organization_id_client_record_id_key UNIQUE (organization_id, client_record_id)
);
CREATE INDEX inventory_items_organization_idx
    ON public.inventory_items (organization_id, updated_at DESC NULLS LAST, id DESC);

CREATE TABLE public.inventory_photos (
    id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    organization_id uuid NOT NULL REFERENCES public.organizations (id) ON DELETE CASCADE,
    inventory_item_id uuid NOT NULL REFERENCES public.inventory_items (id) ON DELETE CASCADE,
    storage_path text NOT NULL,
    created_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX inventory_photos_item_idx ON public.inventory_photos (organization_id, inventory_item_id);

SELECT internal.enable_realtime('public.inventory_items'::regclass);

-- A writer names itself as creator; a photo row only an item of its organization and an object
-- under the organization's inventory folder.
ALTER TABLE public.inventory_items ENABLE ROW LEVEL SECURITY;
CREATE POLICY inventory_items_staff ON public.inventory_items FOR ALL TO authenticated
    USING (organization_id IN (SELECT internal.staff_organizations()))
    WITH CHECK (organization_id IN (SELECT internal.staff_organizations())
        AND (created_by IS NULL OR created_by = auth.uid()));

ALTER TABLE public.inventory_photos ENABLE ROW LEVEL SECURITY;
CREATE POLICY inventory_photos_staff ON public.inventory_photos FOR ALL TO authenticated
    USING (organization_id IN (SELECT internal.staff_organizations()))
    WITH CHECK (organization_id IN (SELECT internal.staff_organizations())
        AND starts_with(storage_path, organization_id::text || '/inventory/')
        AND EXISTS (SELECT 1 FROM public.inventory_items i
                    WHERE i.id = inventory_item_id AND i.organization_id = inventory_photos.organization_id));

GRANT SELECT, INSERT, UPDATE, DELETE ON public.inventory_items, public.inventory_photos
    TO authenticated, service_role;

------------------------------------------------------------------------------------------------
-- The dashboard's shared cards and the sidebar's vendor contacts (cloud only).
-- shift_log_entries: the front desk activity log. Active staff read it and add entries as
-- themselves; instructions ("manager_instruction") are written by owner, admin and manager
-- only; any other entry is updated by its author or by owner, admin, manager and front_desk.
-- Roles are compared as stored, as the dashboard compares them. Nobody deletes entries. The
-- server stamps updated_at and updated_by; an entry keeps its organization and its author.
-- audit_logs: what happened in the organization, written by this schema's triggers only (member
-- role and status changes and removals, activity log entries); owner, admin and manager read it.
-- organization_vendors: outside vendors with one contact number; staff read them, the manager
-- level (owner, admin, manager) adds, edits and removes them.
------------------------------------------------------------------------------------------------

-- The caller's role, as stored, in the organization's active membership; NULL without one.
CREATE FUNCTION internal.active_role(org uuid) RETURNS text
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT m.role FROM public.organization_members m
    WHERE m.organization_id = org AND m.user_id = auth.uid() AND m.status = 'active'
    LIMIT 1
$$;

-- The organizations where the caller's active role, as stored, is one of `roles`, for row rules as
-- a set read once per statement (see internal.staff_organizations).
CREATE FUNCTION internal.role_organizations(roles text[]) RETURNS SETOF uuid
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT m.organization_id FROM public.organization_members m
    WHERE m.user_id = auth.uid() AND internal.active_role(m.organization_id) = ANY (roles)
$$;
GRANT EXECUTE ON FUNCTION internal.active_role(uuid), internal.role_organizations(text[])
    TO authenticated, service_role;

CREATE TABLE public.shift_log_entries (
    id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    organization_id uuid NOT NULL REFERENCES public.organizations (id) ON DELETE CASCADE,
    author_user_id uuid,
    shift_date date NOT NULL,
    shift_label text NOT NULL CHECK (btrim(shift_label) <> '' AND char_length(shift_label) <= 60),
    entry text NOT NULL CHECK (btrim(entry) <> '' AND char_length(entry) <= 2000),
    entry_type text NOT NULL DEFAULT 'activity' CHECK (entry_type IN ('activity', 'manager_instruction')),
    created_at timestamptz NOT NULL DEFAULT clock_timestamp(),
    updated_at timestamptz,
    updated_by uuid,
    CONSTRAINT shift_log_entries_author_user_id_profiles_fkey
        FOREIGN KEY (author_user_id) REFERENCES public.profiles (id) ON DELETE SET NULL,
    CONSTRAINT shift_log_entries_updated_by_profiles_fkey
        FOREIGN KEY (updated_by) REFERENCES public.profiles (id) ON DELETE SET NULL
);
CREATE INDEX shift_log_entries_newest_idx
    ON public.shift_log_entries (organization_id, created_at DESC NULLS LAST);

-- What rules alone cannot tell (they see no old row): an entry stays in its organization and
-- with its author; the times, the author and the editor are the server's: a new entry is the
-- caller's, made now and not yet edited. Requests of the server itself (no user) keep what they
-- send.
CREATE FUNCTION internal.stamp_shift_log_entry() RETURNS trigger
LANGUAGE plpgsql SET search_path = public, pg_temp AS $$
BEGIN
    IF auth.uid() IS NOT NULL AND TG_OP = 'INSERT' THEN
        NEW.author_user_id := auth.uid();
        NEW.created_at := clock_timestamp();
        NEW.updated_at := NULL;
        NEW.updated_by := NULL;
    ELSIF auth.uid() IS NOT NULL THEN
        IF NEW.organization_id IS DISTINCT FROM OLD.organization_id
           OR NEW.author_user_id IS DISTINCT FROM OLD.author_user_id
           OR NEW.created_at IS DISTINCT FROM OLD.created_at THEN
            RAISE EXCEPTION 'An activity entry keeps its organization and author' USING ERRCODE = '42501';
        END IF;
        NEW.updated_by := auth.uid();
        NEW.updated_at := now();
    END IF;
    RETURN NEW;
END $$;
CREATE TRIGGER stamp_shift_log_entry BEFORE INSERT OR UPDATE ON public.shift_log_entries
    FOR EACH ROW EXECUTE FUNCTION internal.stamp_shift_log_entry();
SELECT internal.enable_realtime('public.shift_log_entries');

ALTER TABLE public.shift_log_entries ENABLE ROW LEVEL SECURITY;
CREATE POLICY shift_log_entries_read ON public.shift_log_entries FOR SELECT TO authenticated
    USING (organization_id IN (SELECT internal.staff_organizations()));
CREATE POLICY shift_log_entries_insert ON public.shift_log_entries FOR INSERT TO authenticated
    WITH CHECK (organization_id IN (SELECT internal.staff_organizations()) AND author_user_id = auth.uid()
                AND (entry_type <> 'manager_instruction'
                     OR organization_id IN (SELECT internal.role_organizations(ARRAY['owner', 'admin', 'manager']))));
CREATE POLICY shift_log_entries_update ON public.shift_log_entries FOR UPDATE TO authenticated
    USING (organization_id IN (SELECT internal.staff_organizations())
           AND CASE WHEN entry_type = 'manager_instruction'
                    THEN organization_id IN (SELECT internal.role_organizations(ARRAY['owner', 'admin', 'manager']))
                    ELSE author_user_id = auth.uid()
                         OR organization_id IN (SELECT internal.role_organizations(ARRAY['owner', 'admin', 'manager', 'front_desk']))
               END)
    WITH CHECK (organization_id IN (SELECT internal.staff_organizations())
                AND (entry_type <> 'manager_instruction'
                     OR organization_id IN (SELECT internal.role_organizations(ARRAY['owner', 'admin', 'manager']))));
GRANT SELECT, INSERT, UPDATE ON public.shift_log_entries TO authenticated, service_role;
GRANT DELETE ON public.shift_log_entries TO service_role;

CREATE TABLE public.audit_logs (
    id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    organization_id uuid NOT NULL REFERENCES public.organizations (id) ON DELETE CASCADE,
    user_id uuid,
    target_user_id uuid,
    action text NOT NULL,
    metadata jsonb NOT NULL DEFAULT '{}'::jsonb,
    created_at timestamptz NOT NULL DEFAULT clock_timestamp(),
    CONSTRAINT audit_logs_user_id_profiles_fkey
        FOREIGN KEY (user_id) REFERENCES public.profiles (id) ON DELETE SET NULL,
    CONSTRAINT audit_logs_target_user_id_profiles_fkey
        FOREIGN KEY (target_user_id) REFERENCES public.profiles (id) ON DELETE SET NULL
);
CREATE INDEX audit_logs_newest_idx ON public.audit_logs (organization_id, created_at DESC NULLS LAST);
SELECT internal.enable_realtime('public.audit_logs');

ALTER TABLE public.audit_logs ENABLE ROW LEVEL SECURITY;
CREATE POLICY audit_logs_read ON public.audit_logs FOR SELECT TO authenticated
    USING (organization_id IN (SELECT internal.role_organizations(ARRAY['owner', 'admin', 'manager'])));
GRANT SELECT ON public.audit_logs TO authenticated;
GRANT SELECT, INSERT, UPDATE, DELETE ON public.audit_logs TO service_role;
CREATE INDEX audit_logs_target_user_idx ON public.audit_logs (target_user_id);
CREATE INDEX audit_logs_user_idx ON public.audit_logs (user_id);

-- Those who read an organization's audit rows read the names of the people they name, members who
-- have since left too: a removal names its member after the membership is gone.
CREATE POLICY profiles_read_audited ON public.profiles FOR SELECT TO authenticated
    USING (EXISTS (SELECT 1 FROM public.audit_logs a WHERE a.target_user_id = profiles.id)
           OR EXISTS (SELECT 1 FROM public.audit_logs a WHERE a.user_id = profiles.id));

-- The acting user is the request's (none for the server itself, shown as "System"). A removal is
-- recorded unless the organization itself is going; when the member's account is going, without
-- the account.
CREATE FUNCTION internal.audit_member_change() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    what text;
    details jsonb := '{}'::jsonb;
BEGIN
    IF TG_OP = 'DELETE' THEN
        IF EXISTS (SELECT 1 FROM public.organizations o WHERE o.id = OLD.organization_id) THEN
            INSERT INTO public.audit_logs (organization_id, user_id, target_user_id, action, metadata)
            SELECT OLD.organization_id, (SELECT p.id FROM public.profiles p WHERE p.id = auth.uid()),
                   (SELECT p.id FROM public.profiles p WHERE p.id = OLD.user_id), 'member_removed',
                   jsonb_build_object('role', OLD.role, 'status', OLD.status);
        END IF;
        RETURN NULL;
    END IF;
    IF NEW.role IS DISTINCT FROM OLD.role THEN
        INSERT INTO public.audit_logs (organization_id, user_id, target_user_id, action, metadata)
        VALUES (NEW.organization_id, auth.uid(), NEW.user_id, 'member_role_changed',
                jsonb_build_object('role_from', OLD.role, 'role_to', NEW.role));
    END IF;
    IF NEW.status IS DISTINCT FROM OLD.status THEN
        what := CASE
                    WHEN NEW.status = 'suspended' THEN 'access_suspended'
                    WHEN OLD.status = 'suspended' AND NEW.status = 'active' THEN 'access_restored'
                    WHEN OLD.status = 'invited' AND NEW.status = 'active' THEN 'member_added'
                    ELSE 'member_status_changed'
                END;
        IF what = 'member_status_changed' THEN
            details := jsonb_build_object('status_from', OLD.status, 'status_to', NEW.status);
        END IF;
        INSERT INTO public.audit_logs (organization_id, user_id, target_user_id, action, metadata)
        VALUES (NEW.organization_id, auth.uid(), NEW.user_id, what, details);
    END IF;
    RETURN NULL;
END $$;
CREATE TRIGGER audit_member_change AFTER UPDATE OR DELETE ON public.organization_members
    FOR EACH ROW EXECUTE FUNCTION internal.audit_member_change();

CREATE FUNCTION internal.audit_shift_log_entry() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
    INSERT INTO public.audit_logs (organization_id, user_id, action, metadata)
    VALUES (NEW.organization_id,
            CASE WHEN TG_OP = 'INSERT' THEN coalesce(auth.uid(), NEW.author_user_id) ELSE auth.uid() END,
            CASE WHEN TG_OP = 'INSERT' THEN 'shift_log_added' ELSE 'shift_log_updated' END,
            jsonb_build_object('shift_label', NEW.shift_label, 'shift_date', NEW.shift_date::text,
                               'entry_type', NEW.entry_type));
    RETURN NULL;
END $$;
CREATE TRIGGER audit_shift_log_entry AFTER INSERT OR UPDATE ON public.shift_log_entries
    FOR EACH ROW EXECUTE FUNCTION internal.audit_shift_log_entry();

CREATE TABLE public.organization_vendors (
    id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    organization_id uuid NOT NULL REFERENCES public.organizations (id) ON DELETE CASCADE,
    created_by uuid REFERENCES auth.users (id) ON DELETE SET NULL,
    name text NOT NULL CHECK (char_length(btrim(name)) >= 2 AND char_length(name) <= 100),
    phone text NOT NULL CHECK (char_length(btrim(phone)) >= 3 AND char_length(phone) <= 40),
    created_at timestamptz NOT NULL DEFAULT now(),
    updated_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX organization_vendors_name_idx ON public.organization_vendors (organization_id, name DESC NULLS LAST);
CREATE TRIGGER touch_updated_at BEFORE UPDATE ON public.organization_vendors
    FOR EACH ROW EXECUTE FUNCTION internal.touch_updated_at();
SELECT internal.enable_realtime('public.organization_vendors');

ALTER TABLE public.organization_vendors ENABLE ROW LEVEL SECURITY;
CREATE POLICY organization_vendors_read ON public.organization_vendors FOR SELECT TO authenticated
    USING (organization_id IN (SELECT internal.staff_organizations()));
CREATE POLICY organization_vendors_insert ON public.organization_vendors FOR INSERT TO authenticated
    WITH CHECK (organization_id IN (SELECT internal.manager_organizations()) AND created_by = auth.uid());
CREATE POLICY organization_vendors_update ON public.organization_vendors FOR UPDATE TO authenticated
    USING (organization_id IN (SELECT internal.manager_organizations()))
    WITH CHECK (organization_id IN (SELECT internal.manager_organizations()));
CREATE POLICY organization_vendors_delete ON public.organization_vendors FOR DELETE TO authenticated
    USING (organization_id IN (SELECT internal.manager_organizations()));
GRANT SELECT, INSERT, UPDATE, DELETE ON public.organization_vendors TO authenticated, service_role;


------------------------------------------------------------------------------------------------
-- Staff access: invitations (server function invite_staff, functions_service.cpp), suspending
-- and restoring members (set_organization_member_status) and role changes, by the same rules
-- wherever they come from. Roles are compared as stored. Owner and admin may give manager,
-- maintenance_staff, front_desk and resident_portal; a manager all of them but manager. Nobody
-- changes themselves or the owner; an admin changes manager, maintenance_staff, front_desk,
-- resident_portal, inspector, technician and viewer members; a manager the same less manager;
-- the owner anybody else. A refused role or status change by a client's own update changes no
-- row (the update returns none); a refused call of the function or the procedure is an error.
------------------------------------------------------------------------------------------------

-- The user's role, as stored, in the organization's active membership; NULL without one.
CREATE FUNCTION internal.member_role_of(org uuid, uid uuid) RETURNS text
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT m.role FROM public.organization_members m
    WHERE m.organization_id = org AND m.user_id = uid AND m.status = 'active'
    LIMIT 1
$$;

CREATE FUNCTION internal.may_give_role(org uuid, uid uuid, new_role text) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT coalesce(CASE internal.member_role_of(org, uid)
                        WHEN 'owner' THEN new_role IN ('manager', 'maintenance_staff', 'front_desk',
                                                       'resident_portal')
                        WHEN 'admin' THEN new_role IN ('manager', 'maintenance_staff', 'front_desk',
                                                       'resident_portal')
                        WHEN 'manager' THEN new_role IN ('maintenance_staff', 'front_desk', 'resident_portal')
                    END, false)
$$;

CREATE FUNCTION internal.may_change_member(org uuid, uid uuid, member uuid, member_role text) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT coalesce(member IS NOT NULL AND member <> uid AND member_role IS DISTINCT FROM 'owner'
                    AND CASE internal.member_role_of(org, uid)
                            WHEN 'owner' THEN true
                            WHEN 'admin' THEN member_role IN ('manager', 'maintenance_staff', 'front_desk',
                                                              'resident_portal', 'inspector', 'technician',
                                                              'viewer')
                            WHEN 'manager' THEN member_role IN ('maintenance_staff', 'front_desk',
                                                                'resident_portal', 'inspector', 'technician',
                                                                'viewer')
                        END, false)
$$;
GRANT EXECUTE ON FUNCTION internal.member_role_of(uuid, uuid), internal.may_give_role(uuid, uuid, text),
    internal.may_change_member(uuid, uuid, uuid, text) TO authenticated, service_role;

-- Every write of a membership by a client (the procedures of this schema and the server itself
-- pass), whatever its columns. A client adds only an invitation, of a role it may give, as its
-- inviter. It changes or removes only a row the access table lets it change (never its own, never
-- the owner's), gives only a role it may give, moves the status only between active and suspended,
-- and never moves a membership to another organization, account, invitation or inviter. A refused
-- update or delete skips the row (the request returns none); a refused insert is an error. For
-- every writer, an organization keeps an active owner, except while the organization or the
-- owner's account is itself being removed.
CREATE FUNCTION internal.guard_member_write() RETURNS trigger
LANGUAGE plpgsql SET search_path = public, pg_temp AS $$
BEGIN
    IF current_user <> 'authenticated' THEN
        -- A client never reaches an owner's row; the server itself is stopped here.
        IF TG_OP <> 'INSERT' AND OLD.role = 'owner' AND OLD.status = 'active'
           AND (TG_OP = 'DELETE' OR NEW.role IS DISTINCT FROM 'owner' OR NEW.status IS DISTINCT FROM 'active'
                OR NEW.organization_id IS DISTINCT FROM OLD.organization_id)
           AND internal.is_last_active_owner(OLD.id, OLD.organization_id, OLD.user_id) THEN
            RAISE EXCEPTION 'An organization keeps an active owner.' USING ERRCODE = '42501';
        END IF;
        RETURN CASE WHEN TG_OP = 'DELETE' THEN OLD ELSE NEW END;
    END IF;
    IF TG_OP = 'INSERT' THEN
        IF NEW.status IS DISTINCT FROM 'invited'
           OR NOT internal.may_give_role(NEW.organization_id, auth.uid(), NEW.role) THEN
            RAISE EXCEPTION 'Your access level cannot invite that role.' USING ERRCODE = '42501';
        END IF;
        NEW.invited_by := auth.uid();
        NEW.created_at := now();
        PERFORM internal.hold_invitation(NEW.id);
        RETURN NEW;
    END IF;
    IF NOT internal.may_change_member(OLD.organization_id, auth.uid(), OLD.user_id, OLD.role) THEN
        RETURN NULL;
    END IF;
    IF TG_OP = 'DELETE' THEN
        RETURN OLD;
    END IF;
    IF NEW.organization_id IS DISTINCT FROM OLD.organization_id OR NEW.user_id IS DISTINCT FROM OLD.user_id
       OR NEW.invited_email IS DISTINCT FROM OLD.invited_email
       OR NEW.invited_by IS DISTINCT FROM OLD.invited_by OR NEW.created_at IS DISTINCT FROM OLD.created_at
       OR (NEW.role IS DISTINCT FROM OLD.role
           AND NOT internal.may_give_role(OLD.organization_id, auth.uid(), NEW.role))
       OR (NEW.status IS DISTINCT FROM OLD.status
           AND NOT (OLD.status IN ('active', 'suspended') AND NEW.status IN ('active', 'suspended'))) THEN
        RETURN NULL;
    END IF;
    RETURN NEW;
END $$;

-- Whether the membership is its organization's only active owner, while neither the organization
-- nor the member's account is being removed (their removal takes the membership with it).
CREATE FUNCTION internal.is_last_active_owner(membership uuid, org uuid, member uuid) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT EXISTS (SELECT 1 FROM public.organizations o WHERE o.id = org)
       AND EXISTS (SELECT 1 FROM public.profiles p WHERE p.id = member)
       AND NOT EXISTS (SELECT 1 FROM public.organization_members m
                       WHERE m.organization_id = org AND m.id <> membership AND m.role = 'owner'
                         AND m.status = 'active')
$$;

CREATE FUNCTION internal.hold_invitation(membership uuid) RETURNS void
LANGUAGE sql SECURITY DEFINER SET search_path = public, pg_temp AS $$
    INSERT INTO internal.invitations_awaiting_link (membership_id) VALUES (membership)
    ON CONFLICT DO NOTHING
$$;
GRANT EXECUTE ON FUNCTION internal.is_last_active_owner(uuid, uuid, uuid), internal.hold_invitation(uuid)
    TO authenticated, service_role;

CREATE TRIGGER guard_member_write BEFORE INSERT OR UPDATE OR DELETE ON public.organization_members
    FOR EACH ROW EXECUTE FUNCTION internal.guard_member_write();

-- A membership added by a client's own insert is one its writer could change afterwards.
CREATE POLICY members_insert_changeable ON public.organization_members AS RESTRICTIVE FOR INSERT TO authenticated
    WITH CHECK (internal.may_change_member(organization_id, auth.uid(), user_id, role));

-- Run by invite_staff with the server's rights for a signed-in caller. The address is trimmed and
-- lower-cased. A new address gets an account of its own, not yet confirmed, marked as a staff
-- invitation; the membership waits as "invited" until the invited user follows this invitation's
-- link and then accepts it at sign-in. The invitation e-mail (with that link, which confirms the
-- account and signs it in) is recorded in the outbox instead of being sent.
CREATE FUNCTION internal.invite_staff(caller uuid, org uuid, address text, new_role text, origin text)
RETURNS jsonb
LANGUAGE plpgsql SET search_path = public, pg_temp AS $$
DECLARE
    invitee_email text := lower(btrim(coalesce(address, '')));
    invitee uuid;
    membership uuid;
    token text := encode(extensions.gen_random_bytes(28), 'hex');
    link text;
    company text;
BEGIN
    IF invitee_email = '' OR position('@' IN invitee_email) = 0 THEN
        RAISE EXCEPTION 'Enter a valid employee email address.' USING ERRCODE = '22023';
    END IF;
    IF NOT internal.may_give_role(org, caller, new_role) THEN
        RAISE EXCEPTION 'Your access level cannot invite that role.' USING ERRCODE = '42501';
    END IF;
    SELECT u.id INTO invitee FROM auth.users u WHERE lower(u.email) = invitee_email;
    IF invitee IS NULL THEN
        INSERT INTO auth.users (email, invited_at, raw_user_meta_data)
        VALUES (invitee_email, now(), '{"is_staff_invite": true}'::jsonb)
        RETURNING id INTO invitee;
    ELSE
        IF EXISTS (SELECT 1 FROM public.organization_members m
                   WHERE m.organization_id = org AND m.user_id = invitee) THEN
            RAISE EXCEPTION 'This person is already a member of this company.' USING ERRCODE = '23505';
        END IF;
        UPDATE auth.users
        SET raw_user_meta_data = raw_user_meta_data || '{"is_staff_invite": true}'::jsonb, invited_at = now()
        WHERE id = invitee;
    END IF;
    INSERT INTO public.organization_members (organization_id, user_id, role, status, invited_email, invited_by)
    VALUES (org, invitee, new_role, 'invited', invitee_email, caller)
    RETURNING id INTO membership;
    PERFORM internal.hold_invitation(membership);
    INSERT INTO auth.one_time_tokens (user_id, token_type, token_hash, membership_id)
    VALUES (invitee, 'invite', encode(extensions.digest(token, 'sha256'), 'hex'), membership);
    link := origin || '/auth/v1/verify?token=' || token || '&type=invite';
    SELECT o.name INTO company FROM public.organizations o WHERE o.id = org;
    INSERT INTO internal.outbox (channel, recipient, kind, subject, body, link)
    VALUES ('email', invitee_email, 'invite', 'You have been invited to ' || coalesce(company, 'a company'),
            'You have been invited to join ' || coalesce(company, 'a company')
                || '. Follow this link to accept the invitation:' || chr(10) || link,
            link);
    RETURN jsonb_build_object('membership_id', membership, 'user_id', invitee, 'email', invitee_email,
                              'role', new_role, 'status', 'invited');
END $$;

-- Following an invitation's link (its token is used up, within its day) answers that invitation
-- alone; the next call of accept_organization_invitation activates it.
CREATE FUNCTION internal.answer_invitation() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
BEGIN
    IF OLD.created_at > now() - interval '1 day' THEN
        DELETE FROM internal.invitations_awaiting_link w
        USING public.organization_members m
        WHERE w.membership_id = OLD.membership_id AND m.id = w.membership_id AND m.user_id = OLD.user_id;
    END IF;
    RETURN NULL;
END $$;
CREATE TRIGGER answer_invitation AFTER DELETE ON auth.one_time_tokens
    FOR EACH ROW WHEN (OLD.token_type = 'invite' AND OLD.membership_id IS NOT NULL)
    EXECUTE FUNCTION internal.answer_invitation();

CREATE FUNCTION public.set_organization_member_status(p_organization_id uuid, p_member_user_id uuid,
                                                      p_new_status text) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    member public.organization_members%ROWTYPE;
BEGIN
    IF auth.uid() IS NULL THEN
        RAISE EXCEPTION 'Not signed in' USING ERRCODE = '42501';
    END IF;
    IF p_new_status IS NULL OR p_new_status NOT IN ('active', 'suspended') THEN
        RAISE EXCEPTION 'The new status must be active or suspended.' USING ERRCODE = '22023';
    END IF;
    SELECT * INTO member FROM public.organization_members m
    WHERE m.organization_id = p_organization_id AND m.user_id = p_member_user_id;
    IF NOT FOUND OR NOT internal.may_change_member(p_organization_id, auth.uid(), member.user_id, member.role) THEN
        RAISE EXCEPTION 'You do not have permission to change this member.' USING ERRCODE = '42501';
    END IF;
    -- Restoring gives back the access a member had; an invitation is accepted by the invitee.
    IF p_new_status = 'active' AND member.status NOT IN ('active', 'suspended') THEN
        RAISE EXCEPTION 'Only a suspended member can be restored.' USING ERRCODE = '22023';
    END IF;
    UPDATE public.organization_members SET status = p_new_status WHERE id = member.id;
END $$;
GRANT EXECUTE ON FUNCTION public.set_organization_member_status(uuid, uuid, text) TO authenticated, service_role;


-- Parking garage: each building's spaces (with where their labels sit on the garage drawing),
-- the assignment of a space to a resident and vehicle (active while ended_at is null, never
-- deleted), the dated vehicle documents of an assignment (never changed: a newer upload of a
-- type supersedes the older) and one garage drawing per building. The files live in the private
-- bucket "parking-private" under "<org>/<building>/...". Vehicle documents are private: only the
-- organization's manager level reads or writes any of it; every other level reads nothing.
------------------------------------------------------------------------------------------------

CREATE TABLE public.parking_spaces (
    id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    organization_id uuid NOT NULL REFERENCES public.organizations (id) ON DELETE CASCADE,
    building_id uuid NOT NULL REFERENCES public.buildings (id) ON DELETE CASCADE,
    label text NOT NULL DEFAULT '',
    is_accessible boolean NOT NULL DEFAULT false,
    near_entrance boolean NOT NULL DEFAULT false,
    plan_x double precision CHECK (plan_x IS NULL OR (plan_x >= 0 AND plan_x <= 1)),
    plan_y double precision CHECK (plan_y IS NULL OR (plan_y >= 0 AND plan_y <= 1)),
    plan_label_locked boolean NOT NULL DEFAULT false,
    display_order integer NOT NULL DEFAULT 0,
    is_active boolean NOT NULL DEFAULT true,
    created_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX parking_spaces_building_idx
    ON public.parking_spaces (organization_id, building_id, display_order DESC);

CREATE TABLE public.parking_assignments (
    id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    organization_id uuid NOT NULL REFERENCES public.organizations (id) ON DELETE CASCADE,
    building_id uuid NOT NULL REFERENCES public.buildings (id) ON DELETE CASCADE,
    parking_space_id uuid NOT NULL REFERENCES public.parking_spaces (id) ON DELETE CASCADE,
    resident_id uuid REFERENCES public.residents (id) ON DELETE SET NULL,
    apartment_id uuid REFERENCES public.apartments (id) ON DELETE SET NULL,
    needs_accessible_space boolean NOT NULL DEFAULT false,
    needs_near_entrance boolean NOT NULL DEFAULT false,
    accommodation_notes text NOT NULL DEFAULT '',
    vehicle_model text NOT NULL DEFAULT '',
    vehicle_plate text NOT NULL DEFAULT '',
    vehicle_color text NOT NULL DEFAULT '',
    assigned_by uuid,
    ended_at timestamptz,
    created_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX parking_assignments_active_idx
    ON public.parking_assignments (organization_id, building_id) WHERE ended_at IS NULL;

CREATE TABLE public.parking_documents (
    id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    organization_id uuid NOT NULL REFERENCES public.organizations (id) ON DELETE CASCADE,
    building_id uuid NOT NULL REFERENCES public.buildings (id) ON DELETE CASCADE,
    parking_space_id uuid REFERENCES public.parking_spaces (id) ON DELETE SET NULL,
    assignment_id uuid NOT NULL REFERENCES public.parking_assignments (id) ON DELETE CASCADE,
    document_type text NOT NULL CHECK (document_type IN ('driver_license', 'registration', 'insurance')),
    file_path text NOT NULL,
    file_name text,
    expires_on date,
    uploaded_at timestamptz NOT NULL DEFAULT now(),
    uploaded_by uuid
);
CREATE INDEX parking_documents_assignment_idx
    ON public.parking_documents (organization_id, assignment_id, uploaded_at DESC);

CREATE TABLE public.parking_garage_layouts (
    id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    organization_id uuid NOT NULL REFERENCES public.organizations (id) ON DELETE CASCADE,
    building_id uuid NOT NULL REFERENCES public.buildings (id) ON DELETE CASCADE,
    layout_path text,
    file_name text,
    updated_by uuid,
    updated_at timestamptz NOT NULL DEFAULT now(),
    CONSTRAINT parking_garage_layouts_organization_id_building_id_key UNIQUE (organization_id, building_id)
);

INSERT INTO storage.buckets (id, name, public) VALUES ('parking-private', 'parking-private', false);

-- Whether the building belongs to the organization, and the space or assignment to that building.
CREATE FUNCTION internal.is_org_building(org uuid, building uuid) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT EXISTS (SELECT 1 FROM public.buildings b WHERE b.id = building AND b.organization_id = org)
$$;
CREATE FUNCTION internal.is_building_parking_space(org uuid, building uuid, space uuid) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT space IS NULL OR EXISTS (SELECT 1 FROM public.parking_spaces s
                                    WHERE s.id = space AND s.organization_id = org AND s.building_id = building)
$$;
CREATE FUNCTION internal.is_building_parking_assignment(org uuid, building uuid, assignment uuid) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT EXISTS (SELECT 1 FROM public.parking_assignments a
                   WHERE a.id = assignment AND a.organization_id = org AND a.building_id = building)
$$;
GRANT EXECUTE ON FUNCTION internal.is_org_building(uuid, uuid),
    internal.is_building_parking_space(uuid, uuid, uuid),
    internal.is_building_parking_assignment(uuid, uuid, uuid) TO authenticated, service_role;

ALTER TABLE public.parking_spaces ENABLE ROW LEVEL SECURITY;
CREATE POLICY parking_spaces_manager ON public.parking_spaces FOR ALL TO authenticated
    USING (organization_id IN (SELECT internal.manager_organizations()))
    WITH CHECK (organization_id IN (SELECT internal.manager_organizations()) AND internal.is_org_building(organization_id, building_id));

ALTER TABLE public.parking_assignments ENABLE ROW LEVEL SECURITY;
CREATE POLICY parking_assignments_manager ON public.parking_assignments FOR ALL TO authenticated
    USING (organization_id IN (SELECT internal.manager_organizations()))
    WITH CHECK (organization_id IN (SELECT internal.manager_organizations()) AND internal.is_org_building(organization_id, building_id)
                AND internal.is_building_parking_space(organization_id, building_id, parking_space_id));

ALTER TABLE public.parking_documents ENABLE ROW LEVEL SECURITY;
CREATE POLICY parking_documents_manager ON public.parking_documents FOR ALL TO authenticated
    USING (organization_id IN (SELECT internal.manager_organizations()))
    WITH CHECK (organization_id IN (SELECT internal.manager_organizations())
                AND internal.is_building_parking_assignment(organization_id, building_id, assignment_id)
                AND internal.is_building_parking_space(organization_id, building_id, parking_space_id)
                AND starts_with(file_path, organization_id::text || '/' || building_id::text || '/'));

ALTER TABLE public.parking_garage_layouts ENABLE ROW LEVEL SECURITY;
CREATE POLICY parking_garage_layouts_manager ON public.parking_garage_layouts FOR ALL TO authenticated
    USING (organization_id IN (SELECT internal.manager_organizations()))
    WITH CHECK (organization_id IN (SELECT internal.manager_organizations()) AND internal.is_org_building(organization_id, building_id));

CREATE POLICY objects_parking_managers ON storage.objects FOR ALL TO authenticated
    USING (bucket_id = 'parking-private' AND internal.is_org_manager_path(name))
    WITH CHECK (bucket_id = 'parking-private' AND internal.is_org_manager_path(name));

GRANT SELECT, INSERT, UPDATE, DELETE ON public.parking_spaces, public.parking_assignments,
    public.parking_documents, public.parking_garage_layouts TO authenticated, service_role;


------------------------------------------------------------------------------------------------
-- References within the organization: every reference of an organization's row names a row of
-- the same organization (a building, apartment, resident, record...) or a user who is a member of
-- it (at any status), else the write is refused (23503). One list, one check: a reference is one
-- row of internal.organization_references, "member" for a user. A value that names no row at all
-- is the foreign key's business, or a client's own identifier where there is none. An update
-- checks only the references it changes, so a row naming a member who has since left can still
-- be edited; AFTER, so that an upsert meeting its row checks the update alone. Requests of the
-- server itself (no user) keep what they send. audit_logs is not listed: only this schema's
-- triggers write it, and a removal's row names the member who has just left.
------------------------------------------------------------------------------------------------

CREATE TABLE internal.organization_references (
    table_name text NOT NULL,
    column_name text NOT NULL,
    referenced text NOT NULL, -- a table of "public" with id and organization_id, or "member"
    PRIMARY KEY (table_name, column_name)
);

INSERT INTO internal.organization_references (table_name, column_name, referenced) VALUES
    ('staff_presence', 'user_id', 'member'),
    ('apartments', 'building_id', 'buildings'),
    ('residents', 'building_id', 'buildings'),
    ('residents', 'apartment_id', 'apartments'),
    ('work_orders', 'building_id', 'buildings'),
    ('work_orders', 'apartment_id', 'apartments'),
    ('work_orders', 'resident_id', 'residents'),
    ('work_orders', 'assigned_to', 'member'),
    ('work_orders', 'created_by', 'member'),
    ('inspections', 'building_id', 'buildings'),
    ('inspections', 'apartment_id', 'apartments'),
    ('inspections', 'inspector_user_id', 'member'),
    ('inspection_photos', 'inspection_id', 'inspections'),
    ('incidents', 'building_id', 'buildings'),
    ('incidents', 'apartment_id', 'apartments'),
    ('incidents', 'created_by', 'member'),
    ('incident_photos', 'incident_id', 'incidents'),
    ('property_inspections', 'building_id', 'buildings'),
    ('property_inspections', 'inspector_user_id', 'member'),
    ('property_inspection_schedules', 'building_id', 'buildings'),
    ('property_inspection_schedules', 'updated_by', 'member'),
    ('packages', 'resident_id', 'residents'),
    ('resident_notifications', 'recipient_user_id', 'member'),
    ('resident_notifications', 'resident_id', 'residents'),
    ('resident_notifications', 'package_id', 'packages'),
    ('work_order_assignment_emails', 'work_order_id', 'work_orders'),
    ('work_order_assignment_emails', 'assignee_user_id', 'member'),
    ('amenity_reservations', 'amenity_id', 'organization_amenities'),
    ('amenity_reservations', 'resident_id', 'residents'),
    ('amenity_reservations', 'booked_by_user_id', 'member'),
    ('parcel_handover_sessions', 'package_id', 'packages'),
    ('parcel_handover_sessions', 'created_by', 'member'),
    ('parcel_receipts', 'package_id', 'packages'),
    ('parcel_receipts', 'session_id', 'parcel_handover_sessions'),
    ('parcel_receipts', 'staff_user_id', 'member'),
    ('maintenance_schedules', 'staff_user_id', 'member'),
    ('maintenance_schedules', 'roster_staff_id', 'maintenance_staff_roster'),
    ('maintenance_schedules', 'created_by', 'member'),
    ('maintenance_task_templates', 'created_by', 'member'),
    ('maintenance_recurring_tasks', 'task_template_id', 'maintenance_task_templates'),
    ('maintenance_recurring_tasks', 'created_by', 'member'),
    ('inventory_items', 'created_by', 'member'),
    ('inventory_photos', 'inventory_item_id', 'inventory_items'),
    ('shift_log_entries', 'author_user_id', 'member'),
    ('shift_log_entries', 'updated_by', 'member'),
    ('organization_vendors', 'created_by', 'member'),
    ('parking_spaces', 'building_id', 'buildings'),
    ('parking_assignments', 'building_id', 'buildings'),
    ('parking_assignments', 'parking_space_id', 'parking_spaces'),
    ('parking_assignments', 'resident_id', 'residents'),
    ('parking_assignments', 'apartment_id', 'apartments'),
    ('parking_assignments', 'assigned_by', 'member'),
    ('parking_documents', 'building_id', 'buildings'),
    ('parking_documents', 'parking_space_id', 'parking_spaces'),
    ('parking_documents', 'assignment_id', 'parking_assignments'),
    ('parking_documents', 'uploaded_by', 'member'),
    ('parking_garage_layouts', 'building_id', 'buildings'),
    ('parking_garage_layouts', 'updated_by', 'member');

-- SECURITY DEFINER: the referenced row may be one the writer cannot read.
CREATE FUNCTION internal.check_organization_references() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $$
DECLARE
    written jsonb := to_jsonb(NEW);
    previous jsonb := CASE WHEN TG_OP = 'UPDATE' THEN to_jsonb(OLD) END;
    org uuid := (written ->> 'organization_id')::uuid;
    moved boolean := previous IS NOT NULL AND previous ->> 'organization_id' IS DISTINCT FROM written ->> 'organization_id';
    ref record;
    value text;
    id_type text;
    owner_org uuid;
BEGIN
    IF auth.uid() IS NULL THEN
        RETURN NULL;
    END IF;
    FOR ref IN SELECT r.column_name, r.referenced FROM internal.organization_references r
               WHERE r.table_name = TG_TABLE_NAME ORDER BY r.column_name LOOP
        value := written ->> ref.column_name;
        CONTINUE WHEN value IS NULL
                   OR (previous IS NOT NULL AND NOT moved AND value IS NOT DISTINCT FROM previous ->> ref.column_name);
        IF ref.referenced = 'member' THEN
            -- Active members only: an unanswered invitation or a suspended member takes no work.
            IF NOT EXISTS (SELECT 1 FROM public.organization_members m
                           WHERE m.organization_id = org AND m.user_id = value::uuid
                             AND m.status = 'active') THEN
                RAISE EXCEPTION '%.% names a user who is not a member of this organization', TG_TABLE_NAME,
                    ref.column_name USING ERRCODE = '23503';
            END IF;
            CONTINUE;
        END IF;
        SELECT format_type(a.atttypid, a.atttypmod) INTO id_type FROM pg_attribute a
            WHERE a.attrelid = format('public.%I', ref.referenced)::regclass AND a.attname = 'id';
        -- A client's own identifier in a text column is no row's id.
        CONTINUE WHEN id_type = 'uuid'
                      AND value !~* '^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$';
        EXECUTE format('SELECT r.organization_id FROM public.%I r WHERE r.id = CAST($1 AS %s)',
                       ref.referenced, id_type)
            INTO owner_org USING value;
        IF owner_org IS DISTINCT FROM org AND owner_org IS NOT NULL THEN
            RAISE EXCEPTION '%.% names a row of % of another organization', TG_TABLE_NAME, ref.column_name,
                ref.referenced USING ERRCODE = '23503';
        END IF;
    END LOOP;
    RETURN NULL;
END $$;

DO $$
DECLARE
    t text;
BEGIN
    FOR t IN SELECT DISTINCT table_name FROM internal.organization_references ORDER BY 1 LOOP
        EXECUTE format('CREATE TRIGGER check_organization_references AFTER INSERT OR UPDATE ON public.%I '
                       'FOR EACH ROW EXECUTE FUNCTION internal.check_organization_references()', t);
    END LOOP;
END $$;


------------------------------------------------------------------------------------------------
-- Who writes each folder of the staff buckets ("<org>/<folder>/..."): the levels whose screens
-- write it; the other staff levels only read (objects_staff). The company logo under
-- "buildings/" belongs to the settings page and the roster pictures to the staff schedule, the
-- manager level's alone; resident photos are saved by the directory and the buildings page;
-- inspection, incident and inventory pictures by the screens of the manager and maintenance
-- levels. A folder no screen writes is left to the manager level. Restrictive, so they narrow
-- objects_staff for uploads, overwrites, both ends of a move, copy targets and deletes.
------------------------------------------------------------------------------------------------

CREATE FUNCTION internal.object_writer_levels(bucket text, object_name text) RETURNS text[]
LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE bucket || '/' || split_part(object_name, '/', 2)
               WHEN 'organization-assets/buildings' THEN ARRAY['manager']
               WHEN 'organization-assets/staff-avatars' THEN ARRAY['manager']
               WHEN 'organization-assets/residents' THEN ARRAY['manager', 'maintenance', 'front_desk']
               WHEN 'inspection-media/apartment-inspections' THEN ARRAY['manager', 'maintenance']
               WHEN 'inspection-media/property-inspections' THEN ARRAY['manager', 'maintenance']
               WHEN 'inspection-media/incidents' THEN ARRAY['manager', 'maintenance']
               WHEN 'inspection-media/inventory' THEN ARRAY['manager', 'maintenance']
               ELSE ARRAY['manager']
           END
$$;

-- Whether the caller's level in the organization the path begins with may write the object.
CREATE FUNCTION internal.may_write_object(bucket text, object_name text) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
    SELECT coalesce((SELECT internal.amenity_level(m.organization_id) = ANY (internal.object_writer_levels(bucket, object_name))
                     FROM public.organization_members m
                     WHERE m.organization_id::text = split_part(object_name, '/', 1) AND m.user_id = auth.uid()
                     LIMIT 1), false)
$$;
GRANT EXECUTE ON FUNCTION internal.object_writer_levels(text, text), internal.may_write_object(text, text)
    TO authenticated, service_role;

CREATE POLICY objects_writers_insert ON storage.objects AS RESTRICTIVE FOR INSERT TO authenticated
    WITH CHECK (bucket_id NOT IN ('inspection-media', 'organization-assets')
                OR internal.may_write_object(bucket_id, name));
CREATE POLICY objects_writers_update ON storage.objects AS RESTRICTIVE FOR UPDATE TO authenticated
    USING (bucket_id NOT IN ('inspection-media', 'organization-assets') OR internal.may_write_object(bucket_id, name))
    WITH CHECK (bucket_id NOT IN ('inspection-media', 'organization-assets')
                OR internal.may_write_object(bucket_id, name));
CREATE POLICY objects_writers_delete ON storage.objects AS RESTRICTIVE FOR DELETE TO authenticated
    USING (bucket_id NOT IN ('inspection-media', 'organization-assets') OR internal.may_write_object(bucket_id, name));

RESET ROLE;
