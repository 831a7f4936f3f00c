(function () {
  // Repeats the request with which the bank's main page loaded its account list and
  // leaves the current and saving accounts in window.__korvelinQuery.
  const LIST = '/api/common/v1/accounts_light_ib';
  const MORE_LOOKS = 40;
  const LOOK_PAUSE = 500;
  const NO_LOGIN = 'нет входа в Т-Банк — войдите в окне банка';

  const query = { done: false, value: null, error: null };
  window.__korvelinQuery = query;

  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const messageOf = (e) => (e && e.message ? e.message : String(e));

  function listRequest() {
    for (const entry of performance.getEntriesByType('resource')) {
      if (String(entry.name).includes(LIST)) return entry.name;
    }
    return null;
  }

  async function accounts() {
    let url = listRequest();
    for (let look = 0; url === null && look < MORE_LOOKS; look++) {
      await sleep(LOOK_PAUSE);
      url = listRequest();
    }
    if (url === null) throw new Error('главная страница банка не загрузила список счетов — войдите заново');
    const response = await fetch(url, { method: 'GET', credentials: 'include' });
    if (response.status === 401 || response.status === 403) throw new Error(NO_LOGIN);
    const body = await response.json();
    if (body.resultCode !== 'OK') throw new Error('Т-Банк не отдал список счетов: ' + body.resultCode);
    return (body.payload || [])
      .filter((entry) => (entry.accountType === 'Current' || entry.accountType === 'Saving') && entry.status === 'NORM')
      .map((entry) => ({
        id: String(entry.id),
        name: entry.name ? String(entry.name) : '',
        kind: entry.accountType,
        currency: String(
          (entry.currency && entry.currency.name) ||
            (entry.moneyAmount && entry.moneyAmount.currency && entry.moneyAmount.currency.name) ||
            '',
        ),
      }));
  }

  accounts().then(
    (list) => {
      query.value = list;
      query.done = true;
    },
    (e) => {
      query.error = messageOf(e);
      query.done = true;
    },
  );
  return true;
})
