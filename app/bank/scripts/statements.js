(function (jobs) {
  // Orders one statement per job through the bank's document interface, one job after
  // another, and queues each outcome in window.__korvelin for the program's polls.
  const BASE = '/api/supreme/cx-evolution-api/v3/documents/';
  const HEADERS = {
    'x-app-name': 'supreme',
    'x-app-version': '1.0.0',
    'x-platform': 'web',
    'content-type': 'application/json',
  };
  const WAITS = [3000, 8000, 15000];
  const ATTEMPTS = 4;
  const TEMPORARY = [429, 502, 503, 504];
  const JOB_PAUSE = 1500;
  const SLICE = 32768;
  const NO_LOGIN = 'нет входа в Т-Банк — войдите в окне банка';
  const RUSSIAN = 'b577abdb-c75d-4abd-89c1-872b4b5ca0e2';
  const UUID = /[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}/i;

  const page = { done: false, results: [], error: null };
  window.__korvelin = page;

  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const messageOf = (e) => (e && e.message ? e.message : String(e));

  function base64(bytes) {
    // Slices keep the argument lists of fromCharCode short on a large file.
    let text = '';
    for (let at = 0; at < bytes.length; at += SLICE) {
      text += String.fromCharCode.apply(null, bytes.subarray(at, at + SLICE));
    }
    return btoa(text);
  }

  const param = (value) => encodeURIComponent(base64(new TextEncoder().encode(JSON.stringify(value))));

  async function request(path) {
    const name = path.split(/[?/]/)[0];
    const tried = [];
    const failure = (own) =>
      new Error(name + ': ' + own + (tried.length >= 2 ? ' (попытки: ' + tried.join(', ') + ')' : ''));
    for (let attempt = 1; ; attempt++) {
      let response = null;
      try {
        response = await fetch(BASE + path, { method: 'GET', credentials: 'include', headers: HEADERS });
      } catch (e) {
        response = null;
      }
      if (response === null) {
        tried.push('нет ответа');
        if (attempt === ATTEMPTS) throw failure('нет ответа банка');
      } else {
        const status = response.status;
        if (status === 401 || status === 403) throw new Error(NO_LOGIN);
        if (status >= 200 && status <= 299) return response;
        tried.push(String(status));
        if (!TEMPORARY.includes(status)) throw failure('ответ ' + status);
        if (attempt === ATTEMPTS) throw failure('банк не успел ответить (' + status + ') — попробуйте позже');
      }
      await sleep(WAITS[attempt - 1]);
    }
  }

  async function balanceOf(job) {
    try {
      const response = await request(
        'get-available-balance?accountId=' + encodeURIComponent(job.id) + '&date=' + encodeURIComponent(job.to),
      );
      const body = await response.json();
      return typeof body.balance === 'number' && Number.isFinite(body.balance) ? body.balance : null;
    } catch (e) {
      // Without a balance the statement is still ordered; only a lost login stops it.
      if (messageOf(e).includes('нет входа')) throw e;
      return null;
    }
  }

  function orderPath(job, balance) {
    const docParameters = [
      { name: 'ACCOUNT_NUMBER', value: [job.id] },
      { name: 'FLAG_STAMP', value: ['true'] },
      { name: 'FLAG_PD', value: ['false'] },
      { name: 'FLAG_RA', value: ['false'] },
      { name: 'DOCUMENT_LANGUAGE', value: ['Русский'] },
      { name: 'START_DATE', value: [job.from] },
      { name: 'END_DATE', value: [job.to] },
      { name: 'OTB', value: [balance === null ? 'false' : 'true'] },
    ];
    if (balance !== null) {
      docParameters.push({ name: 'DATE_OTB_DDS', value: [job.to] });
      docParameters.push({ name: 'ACCOUNT_OTB', value: [String(balance)] });
    }
    const tecmParameters = {
      documentName: 'funds_movement.pdf',
      documentType: 'Справка о движении денежных средств',
      properties: [],
    };
    const extensionInfo = {
      accountNumber: job.id,
      taskType: 'DOCUMENT_REQUEST',
      documentType: 'movement_funds',
      language: RUSSIAN,
      flagStamp: 'true',
      dateFrom: job.from,
      dateTo: job.to,
    };
    return (
      'generate-document?docParameters=' + param(docParameters) +
      '&tecmParameters=' + param(tecmParameters) +
      '&template=' + encodeURIComponent('/reports/IB/movement_funds') +
      '&extensionInfo=' + param(extensionInfo)
    );
  }

  async function runJob(job) {
    const balance = await balanceOf(job);
    let order;
    try {
      order = await (await request(orderPath(job, balance))).json();
    } catch (e) {
      throw new Error(messageOf(e) + ' · ' + (balance === null ? 'без остатка' : 'с остатком'));
    }
    const extensionId = String(order.extensionId ?? '');
    if (!UUID.test(extensionId)) throw new Error('банк не вернул номер справки');
    const preview = await (await request('get-document-preview-and-name?extensionId=' + encodeURIComponent(extensionId))).json();
    const documentId = String(preview.documentId ?? '');
    if (!UUID.test(documentId)) throw new Error('банк не вернул номер документа');
    const file = new Uint8Array(await (await request('get-document-file/' + encodeURIComponent(documentId) + '.pdf')).arrayBuffer());
    const signature = [0x25, 0x50, 0x44, 0x46, 0x2d];
    if (file.length < 5 || signature.some((byte, i) => file[i] !== byte)) throw new Error('банк вернул не PDF');
    return base64(file);
  }

  async function loop() {
    try {
      if (!Array.isArray(jobs)) throw new TypeError('список заданий не массив');
      for (let i = 0; i < jobs.length; i++) {
        const job = jobs[i];
        if (i > 0) await sleep(JOB_PAUSE);
        try {
          page.results.push({ key: job.key, ok: true, data: await runJob(job) });
        } catch (e) {
          page.results.push({ key: job.key, ok: false, error: messageOf(e) });
        }
      }
    } catch (e) {
      page.error = String(e);
    }
    page.done = true;
  }

  loop();
  return true;
})
