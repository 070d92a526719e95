// The official JavaScript client uploads sixteen files of the largest size allowed at once, each
// on a connection of its own, to a workspace server of this run's (so that its peak memory is
// this load's), while a worker thread keeps reading on a connection of its own. Every upload must
// be stored with its bytes, the server's peak resident memory stay under 700 MB and the small
// reads' 95th percentile under 1 s. Prints the figures; exits non-zero on any failure.
//
//   node parallel_uploads.mjs <state.json>    (the fixture's <build>/workspace-tmp/state.json)

import { spawn, spawnSync } from 'node:child_process';
import { createHash, randomBytes, randomFillSync } from 'node:crypto';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { Worker } from 'node:worker_threads';

const stateFile = process.argv[2];
if (!stateFile) {
  console.error('usage: node parallel_uploads.mjs <state.json>');
  process.exit(2);
}
const shared = JSON.parse(readFileSync(stateFile, 'utf8'));

// Node reads extra CAs at start only: run again with the server's CA trusted.
if (process.env.NODE_EXTRA_CA_CERTS !== shared.caCert) {
  const child = spawnSync(process.execPath, process.argv.slice(1), {
    stdio: 'inherit',
    env: { ...process.env, NODE_EXTRA_CA_CERTS: shared.caCert },
  });
  process.exit(child.status ?? 1);
}

const { createClient } = await import('@supabase/supabase-js');
const { default: WebSocket } = await import('ws');

const UPLOADS = 16;
const SIZE = 50 * 1024 * 1024; // fileSizeLimit
const MEMORY_LIMIT_MB = 700;
const READ_P95_LIMIT_MS = 1000;

// A server of this run's, on the fixture's PostgreSQL and keys.
const dir = mkdtempSync(join(tmpdir(), 'parallel-uploads-'));
const ownState = join(dir, 'state.json');
const server = spawn(
  shared.binary,
  [
    '--config', shared.configFile, '--port', '0', '--state-file', ownState, '--parent-pid', String(process.pid),
    '--test-switches', 'on',
  ],
  { stdio: ['ignore', 'ignore', 'inherit'] },
);
let failed = 0;
function fail(message) {
  failed += 1;
  console.log(`FAIL ${message}`);
}
function finish() {
  server.kill('SIGKILL');
  rmSync(dir, { recursive: true, force: true });
  console.log(failed ? `${failed} failed` : 'all passed');
  process.exit(failed ? 1 : 0);
}

for (let waited = 0; !existsSync(ownState); waited += 50) {
  if (waited > 20000 || server.exitCode !== null) {
    fail('the server did not start');
    finish();
  }
  await new Promise((resolve) => setTimeout(resolve, 50));
}
const origin = JSON.parse(readFileSync(ownState, 'utf8')).origin;

function peakResidentMB() {
  const line = readFileSync(`/proc/${server.pid}/status`, 'utf8')
    .split('\n')
    .find((l) => l.startsWith('VmHWM:'));
  return Math.round((Number(line.split(/\s+/)[1]) * 1024) / 1e6);
}

function must({ data, error }) {
  if (error) throw new Error(`${error.name}: ${error.message} (${error.statusCode ?? error.status ?? ''})`);
  return data;
}

const domain = `up${randomBytes(6).toString('hex')}.test`;
const email = `owner@${domain}`;
const password = 'Secret-pass-1';
const rules = await fetch(`${origin}/__test/auth-rules`, {
  method: 'POST',
  headers: { apikey: shared.serviceKey, 'Content-Type': 'application/json' },
  body: JSON.stringify({ domain, confirm_email: false }),
});
if (!rules.ok) {
  fail(`auth-rules: ${rules.status}`);
  finish();
}
// Node before 22 has no WebSocket of its own: the client's documented transport option.
const sb = createClient(origin, shared.publishableKey, {
  auth: { persistSession: false, autoRefreshToken: false },
  realtime: { transport: WebSocket },
});
const session = must(
  await sb.auth.signUp({ email, password, options: { data: { full_name: 'Ann', company_name: 'Upload Co' } } }),
).session;
const organizationId = must(await sb.from('organization_members').select('organization_id'))[0].organization_id;

// The reader: another thread, so that this one's work on the uploads never delays it.
const reader = new Worker(
  `
  const { parentPort, workerData } = require('node:worker_threads');
  const { url, headers } = workerData;
  const latencies = [];
  const errors = [];
  let stop = false;
  parentPort.on('message', () => { stop = true; });
  (async () => {
    while (!stop) {
      const started = performance.now();
      try {
        const reply = await fetch(url, { headers, signal: AbortSignal.timeout(10000) });
        await reply.arrayBuffer();
        if (!reply.ok) throw new Error('status ' + reply.status);
        latencies.push(performance.now() - started);
      } catch (error) {
        errors.push(String(error));
        latencies.push(10000);
      }
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    parentPort.postMessage({ latencies, errors });
  })();
  `,
  {
    eval: true,
    env: process.env,
    workerData: {
      url: `${origin}/rest/v1/organizations?select=id,name&id=eq.${organizationId}`,
      headers: { apikey: shared.publishableKey, Authorization: `Bearer ${session.access_token}` },
    },
  },
);
const readings = new Promise((resolve) => reader.once('message', resolve));

const bytes = randomFillSync(Buffer.alloc(SIZE));
const digest = createHash('sha256').update(bytes).digest('hex');
const bucket = sb.storage.from('inspection-media');
const ids = [];
const started = Date.now();
const outcomes = await Promise.all(
  Array.from({ length: UPLOADS }, (_, i) =>
    bucket
      .upload(`${organizationId}/js-parallel/file-${i}.bin`, new Blob([bytes], { type: 'application/octet-stream' }))
      .then(({ data, error }) => {
        console.log(`upload ${i} ${error ? 'failed' : 'stored'} after ${Date.now() - started} ms`);
        ids[i] = data?.id;
        const cause = error?.originalError?.cause ?? error?.cause;
        return error && `${error.message} (${error.statusCode ?? error.status ?? ''}) ${cause ?? ''}`;
      })
      .catch((error) => String(error)),
  ),
);
const elapsed = Date.now() - started;
reader.postMessage('stop');
const { latencies, errors } = await readings;
const peak = peakResidentMB();

outcomes.forEach((error, i) => error && fail(`upload ${i}: ${error}`));
const stored = outcomes.filter((error) => !error).length;
latencies.sort((a, b) => a - b);
const p95 = Math.round(latencies[Math.min(latencies.length - 1, Math.floor((latencies.length * 95) / 100))] ?? 0);
console.log(
  `${stored} of ${UPLOADS} stored in ${elapsed} ms; server peak ${peak} MB; ` +
    `small read p95 ${p95} ms, max ${Math.round(latencies.at(-1) ?? 0)} ms (${latencies.length} reads)`,
);
errors.slice(0, 3).forEach((error) => fail(`a small read: ${error}`));
if (peak >= MEMORY_LIMIT_MB) fail(`the server's peak resident memory is ${peak} MB`);
if (!latencies.length || p95 >= READ_P95_LIMIT_MS) fail(`small reads' p95 is ${p95} ms`);

// One comes back through the client; the others are read where the server keeps them
// (downloading 800 MiB would take longer than the uploads).
const storageRoot = JSON.parse(readFileSync(shared.configFile, 'utf8')).storageRoot;
for (let i = 0; i < UPLOADS; ++i) {
  if (outcomes[i]) continue;
  let back;
  if (i === outcomes.findIndex((error) => !error)) {
    const { data, error } = await bucket.download(`${organizationId}/js-parallel/file-${i}.bin`);
    if (error) {
      fail(`download ${i}: ${error.message}`);
      continue;
    }
    back = Buffer.from(await data.arrayBuffer());
  } else {
    const file = join(storageRoot, 'inspection-media', ids[i] ?? '');
    if (!ids[i] || !existsSync(file)) {
      fail(`stored object ${i} is missing (${file})`);
      continue;
    }
    back = readFileSync(file);
  }
  if (back.length !== SIZE || createHash('sha256').update(back).digest('hex') !== digest)
    fail(`stored object ${i} differs from its upload (${back.length} bytes)`);
}
finish();
