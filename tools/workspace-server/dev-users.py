#!/usr/bin/env python3
"""Makes a fresh organization on a running development workspace with one account of each role.

    dev-users.py <state.json> <ca.crt> [--json]

The organization gets a building "Demo Tower" with apartment 101, and the resident account is
that apartment's directory resident, so it signs in to the resident portal. Passwords are drawn
at random and printed once; nothing is stored beside them.
"""

import json
import secrets
import ssl
import sys
import urllib.error
import urllib.request

# Role stored on the membership → what the application calls it.
STAFF = [
    ("front_desk", "Front desk"),
    ("maintenance_staff", "Maintenance"),
    ("inspector", "Inspector"),
]


def main() -> int:
    if len(sys.argv) < 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    with open(sys.argv[1], encoding="utf-8") as f:
        state = json.load(f)
    origin = state["origin"].rstrip("/")
    service = state["serviceKey"]
    tls = ssl.create_default_context(cafile=sys.argv[2])

    def call(method: str, path: str, body=None):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(origin + path, data=data, method=method)
        request.add_header("apikey", service)
        request.add_header("Authorization", "Bearer " + service)
        request.add_header("Content-Type", "application/json")
        request.add_header("Prefer", "return=representation")
        try:
            with urllib.request.urlopen(request, context=tls, timeout=30) as reply:
                text = reply.read().decode()
        except urllib.error.HTTPError as error:
            raise SystemExit(f"{method} {path} failed: {error.code} {error.read().decode()}")
        return json.loads(text) if text else None

    domain = f"demo-{secrets.token_hex(3)}.test"
    accounts = []

    def password() -> str:
        return secrets.token_urlsafe(12)

    manager = {"role": "Manager", "email": f"manager@{domain}", "password": password()}
    made = call("POST", "/__test/workspace",
                {"name": f"Demo Residences {domain[5:11]}", "email": manager["email"],
                 "password": manager["password"], "full_name": "Maria Manager"})
    organization = made["organization_id"]
    accounts.append(manager)

    for stored, shown in STAFF:
        account = {"role": shown, "email": f"{stored.replace('_', '-')}@{domain}", "password": password()}
        user = call("POST", "/__test/users",
                    {"email": account["email"], "password": account["password"], "full_name": shown + " Staff"})
        call("POST", "/rest/v1/organization_members",
             {"organization_id": organization, "user_id": user["id"], "role": stored, "status": "active"})
        accounts.append(account)

    building = call("POST", "/rest/v1/buildings", {"organization_id": organization, "name": "Demo Tower"})[0]["id"]
    apartment = call("POST", "/rest/v1/apartments",
                     {"organization_id": organization, "building_id": building, "apartment_number": "101"})[0]["id"]
    resident = {"role": "Resident", "email": f"resident@{domain}", "password": password()}
    user = call("POST", "/__test/users",
                {"email": resident["email"], "password": resident["password"], "full_name": "Rosa Resident"})
    call("POST", "/rest/v1/organization_members",
         {"organization_id": organization, "user_id": user["id"], "role": "resident", "status": "active"})
    call("POST", "/rest/v1/residents",
         {"organization_id": organization, "building_id": building, "apartment_id": apartment,
          "name": "Rosa Resident", "email": resident["email"]})
    accounts.append(resident)

    if "--json" in sys.argv[3:]:
        print(json.dumps({"organization_id": organization, "accounts": accounts}))
        return 0
    print(f"\nOrganization {made['organization_name']} ({organization}), building Demo Tower, apartment 101.")
    print("Sign in on the application's sign-in page with:")
    for a in accounts:
        print(f"  {a['role']:<12} {a['email']:<40} {a['password']}")
    print("These passwords are shown only now.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
