// The official JavaScript client in its default settings against the workspace server: auth,
// REST, RPC, storage and realtime, each step checked. Prints "N passed, N failed" and exits
// non-zero on any failure.
//
//   node conformance.mjs <state.json>    (the fixture's <build>/workspace-tmp/state.json)

import { spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { randomBytes } from 'node:crypto';
import assert from 'node:assert/strict';

const stateFile = process.argv[2];
if (!stateFile) {
  console.error('usage: node conformance.mjs <state.json>');
  process.exit(2);
}
const state = JSON.parse(readFileSync(stateFile, 'utf8'));

// Node reads extra CAs at start only: run again with the server's CA trusted.
if (process.env.NODE_EXTRA_CA_CERTS !== state.caCert) {
  const child = spawnSync(process.execPath, process.argv.slice(1), {
    stdio: 'inherit',
    env: { ...process.env, NODE_EXTRA_CA_CERTS: state.caCert },
  });
  process.exit(child.status ?? 1);
}

const { createClient } = await import('@supabase/supabase-js');
const { default: WebSocket } = await import('ws');

const origin = state.origin;
const key = state.publishableKey;
let passed = 0;
let failed = 0;

async function step(name, body) {
  try {
    await body();
    passed += 1;
    console.log(`ok   ${name}`);
  } catch (error) {
    failed += 1;
    console.log(`FAIL ${name}\n     ${error?.stack ?? error}`);
  }
}

function must({ data, error }) {
  if (error) throw new Error(`${error.name}: ${error.message} (${error.code ?? error.status ?? ''})`);
  return data;
}

async function admin(path, body) {
  const reply = await fetch(`${origin}/__test/${path}`, {
    method: 'POST',
    headers: { apikey: state.serviceKey, 'Content-Type': 'application/json' },
    body: JSON.stringify(body),
  });
  assert.ok(reply.ok, `${path}: ${reply.status} ${await reply.text()}`);
}

// Node before 22 has no WebSocket of its own: the client's documented transport option.
function client(realtime = {}) {
  return createClient(origin, key, {
    auth: { persistSession: false, autoRefreshToken: false },
    realtime: { transport: WebSocket, ...realtime },
  });
}

function waitFor(events, match, what, ms = 10000) {
  return new Promise((resolve, reject) => {
    const started = Date.now();
    const poll = setInterval(() => {
      const found = events.find(match);
      if (found) {
        clearInterval(poll);
        resolve(found);
      } else if (Date.now() - started > ms) {
        clearInterval(poll);
        reject(new Error(`no ${what} within ${ms} ms; got ${JSON.stringify(events.map((e) => e.eventType))}`));
      }
    }, 20);
  });
}

const domain = `js${randomBytes(6).toString('hex')}.test`;
const email = `owner@${domain}`;
const password = 'Secret-pass-1';
await admin('auth-rules', { domain, confirm_email: false });
const sb = client();
let organizationId;
let buildingId;

await step('sign-up with confirmation off gives a session', async () => {
  const data = must(await sb.auth.signUp({ email, password, options: { data: { full_name: 'Ann', company_name: 'Ann Co' } } }));
  assert.ok(data.session?.access_token);
  assert.equal(data.user.email, email);
});

await step('sign-in: wrong password gives the error code, right one a session', async () => {
  const wrong = await sb.auth.signInWithPassword({ email, password: 'not-it' });
  assert.equal(wrong.error?.status, 400);
  assert.equal(wrong.error?.code, 'invalid_credentials');
  const data = must(await sb.auth.signInWithPassword({ email, password }));
  assert.equal(data.user.email, email);
});

await step('refresh rotates the refresh token', async () => {
  const before = must(await sb.auth.getSession()).session;
  const after = must(await sb.auth.refreshSession()).session;
  assert.notEqual(after.refresh_token, before.refresh_token);
  assert.equal(must(await sb.auth.getUser()).user.email, email);
});

await step('embeds: the new organization through its membership', async () => {
  const rows = must(await sb.from('organization_members').select('organization_id, role, organizations(name)'));
  assert.equal(rows.length, 1);
  assert.equal(rows[0].role, 'owner');
  assert.equal(rows[0].organizations.name, 'Ann Co');
  organizationId = rows[0].organization_id;
});

await step('insert and filters', async () => {
  const inserted = must(await sb.from('buildings').insert({ organization_id: organizationId, name: 'Main' }).select('id').single());
  buildingId = inserted.id;
  const apartments = [
    ['1A', 500],
    ['2B', null],
    ['3C', 900],
    ['4 D', 700],
  ].map(([apartment_number, square_footage]) => ({ organization_id: organizationId, building_id: buildingId, apartment_number, square_footage }));
  must(await sb.from('apartments').insert(apartments));
  const numbers = async (build) =>
    must(await build(sb.from('apartments').select('apartment_number').eq('organization_id', organizationId)))
      .map((r) => r.apartment_number)
      .join(',');
  assert.equal(await numbers((q) => q.gt('square_footage', 500).order('apartment_number')), '3C,4 D');
  assert.equal(await numbers((q) => q.in('apartment_number', ['1A', '3C', 'zz']).order('apartment_number')), '1A,3C');
  assert.equal(await numbers((q) => q.is('square_footage', null)), '2B');
  assert.equal(await numbers((q) => q.ilike('apartment_number', '%c')), '3C');
  assert.equal(await numbers((q) => q.eq('apartment_number', '4 D')), '4 D');
  assert.equal(await numbers((q) => q.or('square_footage.is.null,apartment_number.eq.1A').order('apartment_number')), '1A,2B');
  assert.equal(await numbers((q) => q.order('square_footage', { ascending: false, nullsFirst: false })), '3C,4 D,1A,2B');
  assert.equal(await numbers((q) => q.order('apartment_number').range(1, 2)), '2B,3C');
});

await step('inner embeds and exact counts', async () => {
  const match = await sb
    .from('buildings')
    .select('id, apartments!inner(apartment_number)', { count: 'exact' })
    .eq('organization_id', organizationId)
    .eq('apartments.apartment_number', '3C');
  const rows = must(match);
  assert.equal(match.count, 1);
  assert.deepEqual(rows[0].apartments, [{ apartment_number: '3C' }]);
  const none = await sb
    .from('buildings')
    .select('id, apartments!inner(apartment_number)', { count: 'exact' })
    .eq('organization_id', organizationId)
    .eq('apartments.apartment_number', 'zz');
  assert.deepEqual(must(none), []);
  assert.equal(none.count, 0);
});

await step('upsert merges on a composite conflict target', async () => {
  const row = { organization_id: organizationId, building_id: buildingId, apartment_number: '1A', unit_type: 'Studio' };
  const merged = must(await sb.from('apartments').upsert(row, { onConflict: 'building_id,apartment_number' }).select('unit_type, square_footage'));
  assert.deepEqual(merged, [{ unit_type: 'Studio', square_footage: 500 }]);
});

await step('an embed of only its row count', async () => {
  const rows = must(await sb.from('buildings').select('id, apartments(count)').eq('id', buildingId));
  assert.deepEqual(rows, [{ id: buildingId, apartments: [{ count: 4 }] }]);
});

await step('rpc returns rows and void', async () => {
  const staff = must(await sb.rpc('list_org_staff_with_invite_emails', { p_organization_id: organizationId }));
  assert.ok(staff.some((s) => s.email === email));
  const none = await sb.rpc('accept_organization_invitation');
  assert.equal(none.error, null);
  assert.equal(none.status, 204);
});

const bucket = () => sb.storage.from('inspection-media');
const names = ['plan de étage 2.pdf', 'naïve façade.txt'];

await step('storage upload and download of names with spaces and accents', async () => {
  for (const name of names) {
    const path = `${organizationId}/docs/${name}`;
    must(await bucket().upload(path, new Blob([`bytes of ${name}`], { type: 'text/plain' })));
    const blob = must(await bucket().download(path));
    assert.equal(await blob.text(), `bytes of ${name}`);
  }
});

await step('signed URLs of those names serve the bytes', async () => {
  for (const name of names) {
    const { signedUrl } = must(await bucket().createSignedUrl(`${organizationId}/docs/${name}`, 60));
    const reply = await fetch(signedUrl);
    assert.equal(reply.status, 200, `${signedUrl}: ${await reply.clone().text()}`);
    assert.equal(await reply.text(), `bytes of ${name}`);
  }
  const many = must(await bucket().createSignedUrls(names.map((n) => `${organizationId}/docs/${n}`), 60));
  for (const [i, entry] of many.entries()) {
    const reply = await fetch(entry.signedUrl);
    assert.equal(await reply.text(), `bytes of ${names[i]}`);
  }
});

await step('storage copy and move keep the bytes; the moved source is gone', async () => {
  const from = `${organizationId}/docs/to move.txt`;
  must(await bucket().upload(from, new Blob(['moving bytes'], { type: 'text/plain' })));
  const copied = must(await bucket().copy(from, `${organizationId}/docs/copied.txt`));
  assert.equal(copied.path, `inspection-media/${organizationId}/docs/copied.txt`);
  const moved = must(await bucket().move(from, `${organizationId}/archive/moved.txt`));
  assert.equal(moved.message, 'Successfully moved');
  for (const path of [`${organizationId}/docs/copied.txt`, `${organizationId}/archive/moved.txt`])
    assert.equal(await must(await bucket().download(path)).text(), 'moving bytes', path);
  const gone = await bucket().download(from);
  assert.ok(gone.error, 'the moved source is gone');
  const again = await bucket().copy(from, `${organizationId}/docs/again.txt`);
  assert.ok(again.error, 'copying the moved source fails');
  const clash = await bucket().copy(`${organizationId}/archive/moved.txt`, `${organizationId}/docs/copied.txt`);
  assert.ok(clash.error, 'a copy onto an existing object fails');
});

async function realtimeRoundTrip(label, options) {
  const rt = client(options);
  must(await rt.auth.signInWithPassword({ email, password }));
  const events = [];
  const deletes = [];
  const channel = rt
    .channel(`org-${label}-${organizationId}`)
    .on('postgres_changes', { event: '*', schema: 'public', table: 'buildings', filter: `organization_id=eq.${organizationId}` }, (e) =>
      events.push(e),
    )
    .on('postgres_changes', { event: 'DELETE', schema: 'public', table: 'buildings' }, (e) => deletes.push(e));
  await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('not subscribed within 10 s')), 10000);
    channel.subscribe((status, error) => {
      if (status === 'SUBSCRIBED') {
        clearTimeout(timer);
        resolve();
      } else if (status === 'CHANNEL_ERROR' || status === 'TIMED_OUT') {
        clearTimeout(timer);
        reject(new Error(`${status}: ${error?.message ?? ''}`));
      }
    });
  });
  try {
    const { id } = must(await rt.from('buildings').insert({ organization_id: organizationId, name: `rt ${label}` }).select('id').single());
    const inserted = await waitFor(events, (e) => e.eventType === 'INSERT' && e.new.id === id, 'INSERT');
    assert.equal(inserted.new.name, `rt ${label}`);
    must(await rt.from('buildings').update({ name: `rt ${label} renamed` }).eq('id', id));
    const updated = await waitFor(events, (e) => e.eventType === 'UPDATE' && e.new.id === id, 'UPDATE');
    assert.equal(updated.new.name, `rt ${label} renamed`);
    assert.equal(updated.old.id, id);
    must(await rt.from('buildings').delete().eq('id', id));
    const deleted = await waitFor(deletes, (e) => e.eventType === 'DELETE' && e.old.id === id, 'DELETE');
    assert.deepEqual(deleted.old, { id });
  } finally {
    await rt.removeAllChannels();
    rt.realtime.disconnect();
  }
}

await step('realtime INSERT, UPDATE and DELETE (default serializer 2.0.0)', () => realtimeRoundTrip('v2', {}));
await step('realtime INSERT, UPDATE and DELETE (serializer 1.0.0)', () => realtimeRoundTrip('v1', { vsn: '1.0.0' }));

// SUBSCRIBED means that every change from then on arrives: a building made, renamed and deleted
// the moment the channel is subscribed still shows its INSERT and UPDATE on a filtered channel
// (deletions do not reach filtered subscriptions), round after round.
async function subscribedThenWrittenAtOnce(label, options, rounds) {
  const rt = client(options);
  must(await rt.auth.signInWithPassword({ email, password }));
  try {
    for (let round = 0; round < rounds; round += 1) {
      const events = [];
      const channel = rt
        .channel(`at-once-${label}-${round}-${organizationId}`)
        .on('postgres_changes', { event: 'INSERT', schema: 'public', table: 'buildings', filter: `organization_id=eq.${organizationId}` }, (e) =>
          events.push(e),
        )
        .on('postgres_changes', { event: 'UPDATE', schema: 'public', table: 'buildings', filter: `organization_id=eq.${organizationId}` }, (e) =>
          events.push(e),
        )
        .on('postgres_changes', { event: 'DELETE', schema: 'public', table: 'buildings', filter: `organization_id=eq.${organizationId}` }, (e) =>
          events.push(e),
        );
      await new Promise((resolve, reject) => {
        const timer = setTimeout(() => reject(new Error(`round ${round}: not subscribed within 10 s`)), 10000);
        channel.subscribe((status, error) => {
          if (status === 'SUBSCRIBED') {
            clearTimeout(timer);
            resolve();
          } else if (status === 'CHANNEL_ERROR' || status === 'TIMED_OUT') {
            clearTimeout(timer);
            reject(new Error(`round ${round}: ${status}: ${error?.message ?? ''}`));
          }
        });
      });
      const { id } = must(await rt.from('buildings').insert({ organization_id: organizationId, name: `at once ${round}` }).select('id').single());
      must(await rt.from('buildings').update({ name: `at once ${round} renamed` }).eq('id', id));
      must(await rt.from('buildings').delete().eq('id', id));
      await waitFor(events, (e) => e.eventType === 'INSERT' && e.new.id === id, `round ${round} INSERT`, 3000);
      const updated = await waitFor(events, (e) => e.eventType === 'UPDATE' && e.new.id === id, `round ${round} UPDATE`, 3000);
      assert.equal(updated.new.name, `at once ${round} renamed`);
      await rt.removeChannel(channel);
    }
  } finally {
    await rt.removeAllChannels();
    rt.realtime.disconnect();
  }
}

await step('realtime changes written the moment the channel is subscribed (2.0.0, 10 rounds)', () =>
  subscribedThenWrittenAtOnce('v2', {}, 10),
);
await step('realtime changes written the moment the channel is subscribed (1.0.0, 10 rounds)', () =>
  subscribedThenWrittenAtOnce('v1', { vsn: '1.0.0' }, 10),
);

console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
